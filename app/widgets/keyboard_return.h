#pragma once

#include <gtkmm/widget.h>

namespace melliwax {

// The control with the keyboard in the window that holds `inside`, or null.
Gtk::Widget* keyboardFocus(Gtk::Widget& inside);

// A control remembered to get the keyboard back later (when a sheet closes or a page pops).
// It is held weakly: a control that has gone since is simply not there to restore.
class KeyboardReturn {
 public:
  explicit KeyboardReturn(Gtk::Widget* control = nullptr);
  KeyboardReturn(KeyboardReturn&& other) noexcept;
  KeyboardReturn& operator=(KeyboardReturn&& other) noexcept;
  ~KeyboardReturn();

  // Gives the control the keyboard again; false when it has gone or cannot take it now.
  bool restore() const;

 private:
  void hold(GtkWidget* control);
  void release();

  GtkWidget* control_ = nullptr;
};

}  // namespace melliwax
