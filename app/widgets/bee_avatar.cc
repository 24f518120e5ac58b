/*
 * Paints the avatar in layers from back to front: shadow, gradient disc, rim, picture. All
 * measures derive from the shorter side of the allocation, so it stays round and centred in any
 * rectangle. The light scheme's shadow needs room outside the widget, which on_size_allocate
 * claims by widening the clip. A theme change only queues a redraw, as the scheme is read anew on
 * each draw.
 */
#include "widgets/bee_avatar.h"

#include <numbers>

#include <gdkmm/general.h>

#include "theme/css_color.h"
#include "theme/theme_state.h"
#include "widgets/svg_picture.h"

namespace melliwax {

namespace {

constexpr double imageShare = 0.86;
// How far the light scheme's soft shadow reaches beyond the circle.
constexpr int shadowReach = 8;
constexpr double shadowOffsetY = 3;

void addStop(const Cairo::RefPtr<Cairo::Gradient>& gradient, double offset, std::uint32_t argb) {
  const Gdk::RGBA color = rgbaOf(argb);
  gradient->add_color_stop_rgba(offset, color.get_red(), color.get_green(), color.get_blue(),
                                color.get_alpha());
}

// For a radius of 48 the shadow fades from 38.4 to 56 around a centre 3 lower. The disc painted
// next covers its inner part.
void drawShadow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius) {
  const auto shadow = Cairo::RadialGradient::create(cx, cy + shadowOffsetY, radius * 0.8, cx,
                                                    cy + shadowOffsetY, radius + shadowReach);
  shadow->add_color_stop_rgba(0, 0.36, 0.27, 0.0, 0.16);
  shadow->add_color_stop_rgba(1, 0.36, 0.27, 0.0, 0.0);
  cr->set_source(shadow);
  cr->arc(cx, cy + shadowOffsetY, radius + shadowReach, 0, 2 * std::numbers::pi);
  cr->fill();
}

}  // namespace

BeeAvatar::BeeAvatar(int size) : size_(size) {
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  signalThemeChanged().connect(sigc::mem_fun(*this, &BeeAvatar::queue_draw));
}

void BeeAvatar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  // The shadow paints outside the allocation.
  Gtk::Allocation clip = allocation;
  clip.set_x(clip.get_x() - shadowReach);
  clip.set_y(clip.get_y() - shadowReach);
  clip.set_width(clip.get_width() + 2 * shadowReach);
  clip.set_height(clip.get_height() + 2 * shadowReach + static_cast<int>(shadowOffsetY));
  // The shadow ends 8 + 3 = 11 below the circle, hence the extra height. Without a clip of its own
  // the widget would be cut off at its allocation.
  set_clip(clip);
}

bool BeeAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool dark = isDark();
  const double side = std::min(get_allocated_width(), get_allocated_height());
  // In an allocation of 120 by 96 the side is 96 and x is 12, which centres the circle.
  const double x = (get_allocated_width() - side) / 2;
  const double y = (get_allocated_height() - side) / 2;
  const double radius = side / 2;
  const double cx = x + radius;
  const double cy = y + radius;

  if (!dark) drawShadow(cr, cx, cy, radius);

  const auto gradient = Cairo::LinearGradient::create(x, y, x + side, y + side);
  addStop(gradient, 0, dark ? 0xFFF7EDD6 : 0xFFFFFEFC);
  addStop(gradient, 1, dark ? 0xFFDDCBA0 : 0xFFEFE3C4);
  cr->set_source(gradient);
  cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
  cr->fill();

  if (!dark) {
    cr->set_line_width(1);
    Gdk::Cairo::set_source_rgba(cr, rgbaOf(0xFFD0C6AB));
    // Half a pixel inwards keeps the 1-wide line within the disc's edge.
    cr->arc(cx, cy, radius - 0.5, 0, 2 * std::numbers::pi);
    cr->stroke();
  }

  const double image = side * imageShare;
  SvgPicture::asset("icons/avatar.svg")->draw(cr, cx - image / 2, cy - image / 2, image, image);
  return true;
}

}  // namespace melliwax
