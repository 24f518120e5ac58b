/*
 * Reads GTK's animation setting for a widget, counting missing settings as animations enabled.
 */
#include "widgets/animations_enabled.h"

#include <gtkmm/settings.h>

namespace melliwax {

bool animationsEnabled(Gtk::Widget& widget) {
  const auto settings = widget.get_settings();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace melliwax
