/*
 * Fades out a snapshot of the overlay, drawn by a cover widget, and lets `endFade` hide the cover
 * and free the picture when the animation is done.
 */
#include "widgets/cross_fade.h"

#include "widgets/animations_enabled.h"
#include "widgets/widget_snapshot.h"

namespace melliwax {

namespace {

double linear(double t) { return t; }

}  // namespace

CrossFade::CrossFade(Gtk::Widget& content) : content_(content) {
  add(content_);
  // Keeps a parent's `show_all` from revealing the cover, whose visibility is also what `fading`
  // reports.
  cover_.set_no_show_all(true);
  cover_.signal_draw().connect(sigc::mem_fun(*this, &CrossFade::drawCover));
  add_overlay(cover_);
  set_overlay_pass_through(cover_, true);
}

void CrossFade::capture(std::chrono::milliseconds duration) {
  if (!content_.get_mapped() || content_.get_allocated_width() <= 1 || content_.get_allocated_height() <= 1 ||
      !animationsEnabled(*this)) {
    return;
  }
  // A switch during a fade starts from what is on screen now, the old picture included.
  picture_ = snapshotWidget(*this, get_scale_factor());
  opacity_ = 1.0;
  cover_.show();
  cover_.queue_draw();
  animation_.start(
      duration, linear,
      [this](double t) {
        // The cover loses opacity as `t` grows: at 0.25 the old picture is still painted at 0.75.
        opacity_ = 1.0 - t;
        cover_.queue_draw();
      },
      [this] { endFade(); });
}

bool CrossFade::drawCover(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!picture_) return false;
  cr->set_source(picture_, 0, 0);
  cr->paint_with_alpha(opacity_);
  return true;
}

void CrossFade::endFade() {
  cover_.hide();
  picture_.clear();
}

}  // namespace melliwax
