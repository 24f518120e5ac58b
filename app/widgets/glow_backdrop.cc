#include "widgets/glow_backdrop.h"

#include <algorithm>
#include <numbers>

namespace melliwax {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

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

bool GlowBackdrop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paint(cr, get_allocated_width(), get_allocated_height(), base_, glows_);
  return true;
}

}  // namespace melliwax
