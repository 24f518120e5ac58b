#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace melliwax {

// The top bar of the feedback and about pages: a back arrow that pops the page and a centred
// title.
class ExtrasPageHeader : public Gtk::Box {
 public:
  ExtrasPageHeader();

  void setTitle(const std::string& title);

  Gtk::Button& backButton() { return back_; }
  const Gtk::Label& title() const { return title_; }

 private:
  Gtk::Button back_;
  Gtk::Label title_;
};

}  // namespace melliwax
