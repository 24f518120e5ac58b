#include "widgets/frame_animation.h"

#include <algorithm>

#include "widgets/animations_enabled.h"

namespace melliwax {

double easeOutCubic(double t) {
  const double u = 1.0 - t;
  return 1.0 - u * u * u;
}

double easeInCubic(double t) { return t * t * t; }

void FrameAnimation::start(std::chrono::milliseconds duration, Curve curve,
                           std::function<void(double)> onFrame, std::function<void()> onDone) {
  stop();
  duration_ = duration;
  curve_ = curve;
  onFrame_ = std::move(onFrame);
  onDone_ = std::move(onDone);
  startUs_ = -1;
  if (!widget_.get_realized() || duration.count() <= 0 || !animationsEnabled(widget_)) {
    finish();
    return;
  }
  tickId_ = gtk_widget_add_tick_callback(widget_.gobj(), &FrameAnimation::tick, this, nullptr);
}

void FrameAnimation::stop() {
  // A widget that GTK has destroyed already dropped its frame callbacks, and has no object left
  // to ask.
  if (tickId_ != 0 && widget_.gobj() != nullptr) gtk_widget_remove_tick_callback(widget_.gobj(), tickId_);
  tickId_ = 0;
}

gboolean FrameAnimation::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<FrameAnimation*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->startUs_ < 0) self->startUs_ = now;
  const double t =
      std::clamp(static_cast<double>(now - self->startUs_) / (1000.0 * self->duration_.count()), 0.0, 1.0);
  // Animations turned off on the desktop meanwhile: the rest happens at once.
  if (t >= 1.0 || !animationsEnabled(self->widget_)) {
    self->tickId_ = 0;
    self->finish();
    return G_SOURCE_REMOVE;
  }
  self->onFrame_(self->curve_(t));
  return G_SOURCE_CONTINUE;
}

void FrameAnimation::finish() {
  // The callbacks may destroy this animation's owner: move them out first.
  auto onFrame = std::move(onFrame_);
  auto onDone = std::move(onDone_);
  if (onFrame) onFrame(1.0);
  if (onDone) onDone();
}

}  // namespace melliwax
