/*
 * Paints a garden's icon on a filled circle: show() keeps the icon and colours and asks for a
 * redraw, and on_draw() works from those kept values.
 */
#include "pages/garden_icon_circle.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "theme/css_color.h"
#include "widgets/app_icons.h"

namespace melliwax {

GardenIconCircle::GardenIconCircle(int diameter) : diameter_(diameter) {
  set_size_request(diameter, diameter);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void GardenIconCircle::show(const GardenIcon& icon, std::uint32_t iconColor, std::uint32_t background) {
  icon_ = icon;
  iconColor_ = iconColor;
  background_ = background;
  queue_draw();
}

bool GardenIconCircle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Centres the circle when the widget is given more room than its diameter.
  const double x = (get_allocated_width() - diameter_) / 2.0;
  const double y = (get_allocated_height() - diameter_) / 2.0;
  cr->arc(x + diameter_ / 2.0, y + diameter_ / 2.0, diameter_ / 2.0, 0, 2 * M_PI);
  Gdk::Cairo::set_source_rgba(cr, rgbaOf(background_));
  cr->fill();
  const double glyph = diameter_ / 2.0;
  // For a diameter of 40 the glyph is 20 and starts 10 pixels inside the circle's square.
  cr->translate(x + (diameter_ - glyph) / 2, y + (diameter_ - glyph) / 2);
  drawIcon(cr, icon_.codepoint, glyph, iconColor_);
  return true;
}

std::uint32_t withOpacity(std::uint32_t argb, double opacity) {
  // 0.5 gives 127.5, which rounds to 128 or 0x80; values outside 0..1 are clamped.
  const auto alpha = static_cast<std::uint32_t>(std::clamp(std::lround(opacity * 255), 0L, 255L));
  return (alpha << 24) | (argb & 0x00FFFFFFu);
}

}  // namespace melliwax
