#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "utils/observable.h"

namespace melliwax {

// A page that is not built yet: one line saying so, in the active language (it follows a
// change of language).
class PlaceholderPage : public Gtk::Box {
 public:
  PlaceholderPage(std::string english, std::string chinese);

  const Gtk::Label& line() const { return line_; }

 private:
  std::string english_;
  std::string chinese_;
  Gtk::Label line_;
  ConnectionSet connections_;
};

}  // namespace melliwax
