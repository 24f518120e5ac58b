/*
 * Finds a window's focused control and remembers one for later through a GObject weak pointer,
 * which sets `control_` to null when the widget goes away.
 */
#include "widgets/keyboard_return.h"

#include <gtkmm/window.h>

#include <utility>

namespace melliwax {

Gtk::Widget* keyboardFocus(Gtk::Widget& inside) {
  auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
  return window != nullptr ? window->get_focus() : nullptr;
}

KeyboardReturn::KeyboardReturn(Gtk::Widget* control) { hold(control != nullptr ? control->gobj() : nullptr); }

// GObject stores the address of `control_` itself, so a move must register the new object's field
// and unregister the old one; copying the pointer alone would not do.
KeyboardReturn::KeyboardReturn(KeyboardReturn&& other) noexcept {
  hold(other.control_);
  other.release();
}

KeyboardReturn& KeyboardReturn::operator=(KeyboardReturn&& other) noexcept {
  if (this != &other) {
    release();
    hold(other.control_);
    other.release();
  }
  return *this;
}

KeyboardReturn::~KeyboardReturn() { release(); }

bool KeyboardReturn::restore() const {
  // Visibility and sensitivity take the ancestors into account, so a control on a hidden page is
  // refused too.
  if (control_ == nullptr || !gtk_widget_is_visible(control_) || !gtk_widget_is_sensitive(control_) ||
      !gtk_widget_get_can_focus(control_)) {
    return false;
  }
  gtk_widget_grab_focus(control_);
  return true;
}

// Expects nothing to be held already: operator= calls release() first, or the old registration
// would remain.
void KeyboardReturn::hold(GtkWidget* control) {
  control_ = control;
  if (control_ != nullptr)
    g_object_add_weak_pointer(G_OBJECT(control_), reinterpret_cast<gpointer*>(&control_));
}

void KeyboardReturn::release() {
  if (control_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(control_), reinterpret_cast<gpointer*>(&control_));
    control_ = nullptr;
  }
}

}  // namespace melliwax
