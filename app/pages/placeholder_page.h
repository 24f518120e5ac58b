#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace melliwax {

// A page that a later issue fills: one line saying so, in the active language.
class PlaceholderPage : public Gtk::Box {
 public:
  PlaceholderPage(std::string english, std::string chinese);

  const Gtk::Label& line() const { return line_; }

 private:
  Gtk::Label line_;
};

}  // namespace melliwax
