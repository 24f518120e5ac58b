#include "widgets/widget_tree.h"

#include <atkmm/object.h>
#include <gtkmm/popover.h>

namespace melliwax {

Gtk::Widget* logicalParent(Gtk::Widget& widget) {
  if (auto* popover = dynamic_cast<Gtk::Popover*>(&widget)) {
    if (Gtk::Widget* anchor = popover->get_relative_to()) return anchor;
  }
  return widget.get_parent();
}

void setAccessibleName(Gtk::Widget& widget, const Glib::ustring& name) {
  // Screen readers hear of every new name, so an unchanged one is not set again.
  auto accessible = widget.get_accessible();
  if (accessible && accessible->get_name() != name) accessible->set_name(name);
}

}  // namespace melliwax
