#pragma once

#include <gtkmm/widget.h>

namespace melliwax {

// Whether the desktop lets `widget` animate (its screen's "gtk-enable-animations"). People who
// turn animations off get every change at once: no fades, slides, flapping wings or spinning.
bool animationsEnabled(Gtk::Widget& widget);

}  // namespace melliwax
