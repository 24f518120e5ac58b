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
  if (auto accessible = widget.get_accessible()) accessible->set_name(name);
}

}  // namespace melliwax
