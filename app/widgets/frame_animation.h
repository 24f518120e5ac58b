#pragma once

#include <gtkmm/widget.h>

#include <chrono>
#include <functional>

namespace melliwax {

double easeOutCubic(double t);
double easeInCubic(double t);

// Runs a time-based animation on a widget's frame clock: every frame gets the eased progress
// in 0..1, and the last frame is always exactly 1. A widget that is not realized has no frame
// clock, and the desktop may turn animations off; the animation then jumps to its end at once.
class FrameAnimation {
 public:
  using Curve = double (*)(double);

  explicit FrameAnimation(Gtk::Widget& widget) : widget_(widget) {}
  ~FrameAnimation() { stop(); }
  FrameAnimation(const FrameAnimation&) = delete;
  FrameAnimation& operator=(const FrameAnimation&) = delete;

  void start(std::chrono::milliseconds duration, Curve curve, std::function<void(double)> onFrame,
             std::function<void()> onDone = {});
  // Cancels without calling the end callback.
  void stop();
  bool running() const { return tickId_ != 0; }

 private:
  static gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
  void finish();

  Gtk::Widget& widget_;
  guint tickId_ = 0;
  gint64 startUs_ = -1;
  std::chrono::milliseconds duration_{0};
  Curve curve_ = nullptr;
  std::function<void(double)> onFrame_;
  std::function<void()> onDone_;
};

}  // namespace melliwax
