/*
 * Draws a translucent pill over a blurred picture of another widget. FrostedGlass clips to the
 * pill, lets BackdropBlur lay down the blurred copy, then adds the fill and the rim. The copy is
 * made on the first paint that finds the backdrop realized, and reused while the geometry stays
 * equal.
 */
#include "widgets/frosted_glass.h"

#include <algorithm>
#include <numbers>

#include "widgets/image_blur.h"

namespace melliwax {

namespace {

constexpr double blurSigma = 12;
// What lies further away than three standard deviations adds nothing visible to the blur.
constexpr int blurMargin = 36;

}  // namespace

// Two half circles, which Cairo joins with straight lines: at 200 by 46 the radius is 23 and the
// centres lie at x + 177 and x + 23.
void pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height) {
  const double radius = std::min(width, height) / 2;
  cr->begin_new_sub_path();
  cr->arc(x + width - radius, y + radius, radius, -std::numbers::pi / 2, std::numbers::pi / 2);
  cr->arc(x + radius, y + height - radius, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
  cr->close_path();
}

void BackdropBlur::setBackdrop(Gtk::Widget* backdrop) {
  backdrop_ = backdrop;
  blurred_.clear();
  owner_.queue_draw();
}

Cairo::RefPtr<Cairo::ImageSurface> BackdropBlur::blurred() {
  int x = 0;
  int y = 0;
  if (!backdrop_ || !backdrop_->get_realized() || !owner_.translate_coordinates(*backdrop_, 0, 0, x, y))
    return {};
  const int width = owner_.get_allocated_width();
  const int height = owner_.get_allocated_height();
  const std::array<int, 6> key{
      x, y, width, height, backdrop_->get_allocated_width(), backdrop_->get_allocated_height()};
  // Only positions and sizes are compared, so new content at the same geometry does not renew the
  // copy; setBackdrop() drops it explicitly.
  if (blurred_ && key == blurredFor_) return blurred_;
  blurred_ =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width + 2 * blurMargin, height + 2 * blurMargin);
  {
    const auto capture = Cairo::Context::create(blurred_);
    // Puts the owner's corner at (36, 36) in the copy: with x = 100, backdrop column 100 lands at
    // 100 + 36 - 100 = 36.
    capture->translate(blurMargin - x, blurMargin - y);
    gtk_widget_draw(backdrop_->gobj(), capture->cobj());
  }
  gaussianBlur(blurred_, blurSigma);
  blurredFor_ = key;
  return blurred_;
}

void BackdropBlur::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (const auto backdrop = blurred()) {
    cr->set_source(backdrop, -blurMargin, -blurMargin);
    cr->paint();
  }
}

void FrostedGlass::setBackdrop(Gtk::Widget* backdrop) { blur_.setBackdrop(backdrop); }

void FrostedGlass::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = owner_.get_allocated_width();
  const double height = owner_.get_allocated_height();
  cr->save();
  pillPath(cr, 0, 0, width, height);
  // The copy reaches 36 pixels past the owner on each side, so the clip must be set before it is
  // painted.
  cr->clip();
  blur_.paint(cr);
  cr->set_source_rgba(1, 1, 1, 0.10);
  cr->paint();
  cr->restore();

  cr->save();
  cr->set_line_width(1);
  cr->set_source_rgba(1, 1, 1, 0.25);
  // Half a pixel of inset keeps the 1 pixel stroke inside the allocation, covering 0 to 1 rather
  // than straddling the edge.
  pillPath(cr, 0.5, 0.5, width - 1, height - 1);
  cr->stroke();
  cr->restore();
}

}  // namespace melliwax
