/*
 * Turns a laid-out widget or a drawing callback into PNG bytes in memory. Both paths first make an
 * image surface and then share one encoder; a failed encoding surfaces as KitError.
 */
#include "widgets/png_render.h"

#include <cmath>

#include "widgets/kit_error.h"
#include "widgets/widget_snapshot.h"

namespace melliwax {

namespace {

std::vector<std::uint8_t> encodePng(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  std::vector<std::uint8_t> bytes;
  const auto status = cairo_surface_write_to_png_stream(
      surface->cobj(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        // Cairo hands over the PNG in pieces, so each call appends to `bytes`.
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  if (status != CAIRO_STATUS_SUCCESS)
    throw KitError(std::string("PNG encoding failed: ") + cairo_status_to_string(status));
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> renderWidgetToPng(Gtk::Widget& widget, double pixelRatio) {
  return encodePng(snapshotWidget(widget, pixelRatio));
}

std::vector<std::uint8_t> renderDrawingToPng(
    int width, int height, double pixelRatio,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
  // The ratio test is written as a negation so that NaN is refused too.
  if (width <= 0 || height <= 0 || !(pixelRatio > 0))
    throw KitError("a drawing needs a positive size and ratio");
  // Rounds to whole pixels: 101 units at 1.5 give 151.5, so 152.
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(std::lround(width * pixelRatio)),
                                  static_cast<int>(std::lround(height * pixelRatio)));
  // Maps the units `paint` draws in to the surface's device pixels.
  cairo_surface_set_device_scale(surface->cobj(), pixelRatio, pixelRatio);
  paint(Cairo::Context::create(surface));
  surface->flush();
  return encodePng(surface);
}

}  // namespace melliwax
