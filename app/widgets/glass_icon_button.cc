/*
 * Draws a round glass button by hand, from the blurred backdrop up to the icon, without calling
 * the base class's drawing. The backdrop comes from one of two paths: a widget set explicitly goes
 * through the cached BackdropBlur, while the parent is captured and blurred afresh in each paint.
 * Capturing the parent re-enters this button's own drawing, which a flag shared by drawBackdrop()
 * and on_draw() cuts short.
 */
#include "widgets/glass_icon_button.h"

#include <cmath>
#include <numbers>

#include "widgets/app_icons.h"
#include "widgets/image_blur.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr double blurSigma = 12;
// Three standard deviations: what lies further away adds nothing visible to the blur.
constexpr int blurMargin = 36;
constexpr double iconSize = 19.8;
constexpr std::uint32_t iconColor = 0xFFFFFEFC;

}  // namespace

GlassIconButton::GlassIconButton(char32_t icon, const std::string& accessibleName,
                                 std::function<void()> action)
    : icon_(icon), action_(std::move(action)) {
  set_relief(Gtk::RELIEF_NONE);
  set_app_paintable(true);
  get_style_context()->add_class("glass-icon-button");
  setAccessibleName(*this, accessibleName);
}

void GlassIconButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = side;
}

void GlassIconButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = side;
}

void GlassIconButton::setIcon(char32_t icon) {
  // A redraw may blur the backdrop again: only for a new icon.
  if (icon == icon_) return;
  icon_ = icon;
  queue_draw();
}

void GlassIconButton::setBackdrop(Gtk::Widget* backdrop) { blur_.setBackdrop(backdrop); }

void GlassIconButton::setHaptic(std::function<void()> haptic) { haptic_ = std::move(haptic); }

// Either callback may be empty. The action comes last, so nothing here touches the button after it
// has run.
void GlassIconButton::on_clicked() {
  if (haptic_) haptic_();
  if (action_) action_();
}

void GlassIconButton::drawBackdrop(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (blur_.backdrop()) {
    blur_.paint(cr);
    return;
  }
  Gtk::Widget* backdrop = get_parent();
  int x = 0;
  int y = 0;
  // Without a parent, or while the coordinates cannot be translated because a widget is not
  // realized, the blur is left out and only the fill, rim and icon appear.
  if (!backdrop || !translate_coordinates(*backdrop, 0, 0, x, y)) return;
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  const auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width + 2 * blurMargin, height + 2 * blurMargin);
  {
    const auto capture = Cairo::Context::create(surface);
    capture->translate(blurMargin - x, blurMargin - y);
    // The backdrop draws its children again, this button among them: it skips itself meanwhile.
    capturing_ = true;
    gtk_widget_draw(backdrop->gobj(), capture->cobj());
    capturing_ = false;
  }
  // The margin gives the blur real neighbouring pixels at the button's edge; without it, repeated
  // edge pixels would show inside the circle.
  gaussianBlur(surface, blurSigma);
  cr->set_source(surface, -blurMargin, -blurMargin);
  cr->paint();
}

bool GlassIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Reached while the parent is being captured. Going on would capture the parent again without
  // end, and would put the button's own icon into its background.
  if (capturing_) return true;
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The allocation can exceed the requested size, so the circle follows the shorter side and is
  // centred: 60 by 46 gives radius 23 around (30, 23).
  const double radius = std::min(width, height) / 2;
  const double cx = width / 2;
  const double cy = height / 2;

  cr->save();
  cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
  cr->clip();
  drawBackdrop(cr);
  cr->set_source_rgba(1, 1, 1, 0.12);
  cr->paint();
  cr->restore();

  cr->set_line_width(1);
  cr->set_source_rgba(1, 1, 1, 0.28);
  cr->arc(cx, cy, radius - 0.5, 0, 2 * std::numbers::pi);
  cr->stroke();

  if (has_visible_focus()) {
    cr->set_line_width(2);
    cr->set_source_rgba(1, 1, 1, 0.7);
    // In a 46 pixel button this ring covers radii 19 to 21 and the rim 22 to 23, which leaves one
    // pixel between them.
    cr->arc(cx, cy, radius - 3, 0, 2 * std::numbers::pi);
    cr->stroke();
  }

  cr->save();
  // Moves the origin to the icon's top left corner, (46 - 19.8) / 2 = 13.1 pixels in from each
  // side at the usual size.
  cr->translate(cx - iconSize / 2, cy - iconSize / 2);
  drawIcon(cr, icon_, iconSize, iconColor);
  cr->restore();
  return true;
}

}  // namespace melliwax
