/*
 * Renders a live widget into an image in memory, refusing one that has no usable size yet.
 */
#include "widgets/widget_snapshot.h"

#include <cmath>

#include "widgets/kit_error.h"

namespace melliwax {

Cairo::RefPtr<Cairo::ImageSurface> snapshotWidget(Gtk::Widget& widget, double pixelRatio) {
  const int width = widget.get_allocated_width();
  const int height = widget.get_allocated_height();
  // GTK gives a widget a 1 by 1 allocation before its first layout.
  if (!widget.get_mapped() || width <= 1 || height <= 1) {
    throw KitError("the widget must be shown and laid out to be drawn");
  }
  // Written as a negation so that NaN is refused too.
  if (!(pixelRatio > 0)) throw KitError("the pixel ratio must be positive");
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(std::lround(width * pixelRatio)),
                                  static_cast<int>(std::lround(height * pixelRatio)));
  // Must precede the drawing: GTK draws in logical units, and the scale spreads them over the
  // enlarged pixel size.
  cairo_surface_set_device_scale(surface->cobj(), pixelRatio, pixelRatio);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  return surface;
}

}  // namespace melliwax
