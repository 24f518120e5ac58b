#pragma once

#include <cairomm/surface.h>
#include <gtkmm/widget.h>

namespace melliwax {

// Draws a laid-out, mapped widget (and everything inside it, windowed children included)
// into an image surface at the given pixel ratio. The surface's device scale is the ratio, so
// it paints at the widget's logical size.
Cairo::RefPtr<Cairo::ImageSurface> snapshotWidget(Gtk::Widget& widget, double pixelRatio);

}  // namespace melliwax
