#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

namespace melliwax {

// A settings row: a title (and optional second line) with a switch at its end. A click
// anywhere on the row flips the switch.
class SwitchRow : public Gtk::EventBox {
 public:
  SwitchRow(const Glib::ustring& title, const Glib::ustring& subtitle = {});

  bool active() const { return switch_.get_active(); }
  // Sets the switch without emitting signalToggled.
  void setActive(bool active);
  Gtk::Switch& control() { return switch_; }

  sigc::signal<void(bool)>& signalToggled() { return toggled_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Switch switch_;
  bool updating_ = false;
  sigc::signal<void(bool)> toggled_;
};

}  // namespace melliwax
