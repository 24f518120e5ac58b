/*
 * Paints a flat colour with radial glows on top, and keeps the result in a surface similar to the
 * one being drawn to. on_draw() asks painting() for that surface and copies it, or paints directly
 * when it gets none. The static paint() does the real drawing in both cases, so the two routes
 * give the same picture.
 */
#include "widgets/glow_backdrop.h"

#include <algorithm>
#include <numbers>

namespace melliwax {

namespace {

// Splits 0xAARRGGBB into fractions: 0x80FF0000 becomes red 1, green 0, blue 0 and alpha 128 / 255,
// about 0.5.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

// The top byte of `argb` is ignored; `opacity` takes its place.
void addStop(const Cairo::RefPtr<Cairo::RadialGradient>& gradient, double offset, std::uint32_t argb,
             double opacity) {
  gradient->add_color_stop_rgba(offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                (argb & 0xFF) / 255.0, opacity);
}

}  // namespace

GlowBackdrop::GlowBackdrop(std::uint32_t base, std::vector<Glow> glows)
    : base_(base), glows_(std::move(glows)) {}

void GlowBackdrop::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                         std::uint32_t base, const std::vector<Glow>& glows) {
  cr->save();
  setSource(cr, base);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  // One length for both axes keeps the glows circular: at 1920 by 1080 a radius of 0.5 is 960
  // pixels, and a centre of (0.25, 0.5) is (480, 540).
  const double side = std::max(width, height);
  for (const Glow& glow : glows) {
    const double cx = glow.x * width;
    const double cy = glow.y * height;
    const double radius = glow.radius * side;
    auto gradient = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, radius);
    // A smooth fall-off: most of the light near the centre, no visible edge at the rim.
    addStop(gradient, 0, glow.argb, glow.opacity);
    addStop(gradient, 0.35, glow.argb, glow.opacity * 0.55);
    addStop(gradient, 0.7, glow.argb, glow.opacity * 0.15);
    addStop(gradient, 1, glow.argb, 0);
    cr->set_source(gradient);
    cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
    cr->fill();
  }
  cr->restore();
}

Cairo::RefPtr<Cairo::Surface> GlowBackdrop::painting(cairo_surface_t* target, int width, int height) {
  double scaleX = 1;
  double scaleY = 1;
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  // Off-screen captures, such as the one BackdropBlur makes, have an image as target. They leave
  // here before the kept painting is touched, so they do not replace the window's copy.
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE || scaleX != 1 || scaleY != 1 || width < 1 ||
      height < 1) {
    return {};
  }
  cairo_device_t* device = cairo_surface_get_device(target);
  if (painting_ && device == paintingDevice_ && width == paintingWidth_ && height == paintingHeight_)
    return painting_;
  // Dropped before the new surface is made, so a failure leaves nothing outdated behind and the
  // next draw tries again.
  painting_.clear();
  cairo_surface_t* copy = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, width, height);
  // Cairo reports failure through an error surface, not null, and that surface still has to be
  // released.
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return {};
  }
  // `true` hands the existing reference to the wrapper, so `copy` must not be destroyed here as
  // well.
  painting_ = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(copy, true));
  paint(Cairo::Context::create(painting_), width, height, base_, glows_);
  paintingDevice_ = device;
  paintingWidth_ = width;
  paintingHeight_ = height;
  return painting_;
}

bool GlowBackdrop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  if (const auto kept = painting(cairo_get_target(cr->cobj()), width, height)) {
    cr->save();
    cr->rectangle(0, 0, width, height);
    cr->clip();
    cr->set_source(kept, 0, 0);
    cr->paint();
    cr->restore();
    return true;
  }
  paint(cr, width, height, base_, glows_);
  return true;
}

}  // namespace melliwax
