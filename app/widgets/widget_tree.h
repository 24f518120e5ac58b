#pragma once

#include <gtkmm/widget.h>

namespace melliwax {

// The widget a widget belongs to: its parent, or for a popover the widget it points at, so
// that lookups from inside a popover reach the page that opened it.
Gtk::Widget* logicalParent(Gtk::Widget& widget);

// The nearest widget of type T at or above `widget`, or null.
template <typename T>
T* findAncestor(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w != nullptr; w = logicalParent(*w)) {
    if (auto* match = dynamic_cast<T*>(w)) return match;
  }
  return nullptr;
}

// The farthest widget of type T at or above `widget`, or null.
template <typename T>
T* findOutermost(Gtk::Widget& widget) {
  T* found = nullptr;
  for (Gtk::Widget* w = &widget; w != nullptr; w = logicalParent(*w)) {
    if (auto* match = dynamic_cast<T*>(w)) found = match;
  }
  return found;
}

// Sets the name that screen readers and the accessibility tree show for a widget (nothing
// happens when it has that name already).
void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name);

}  // namespace melliwax
