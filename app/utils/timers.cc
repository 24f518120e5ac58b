/*
 * Runs callbacks from the GLib main loop, with one timeout source behind each GlibTimer. Periodic
 * and one-shot timers differ only in the repeat flag, and a boot-clock instant is turned into a
 * one-shot delay. source_ links the two ends of a timer's life: while it is not 0, the destructor
 * removes the source.
 */
#include "utils/timers.h"

#include <glib.h>

#include <algorithm>

namespace melliwax {

namespace {

class GlibTimer final : public Timer {
 public:
  GlibTimer(std::chrono::milliseconds delay, bool repeat, std::function<void()> callback)
      : repeat_(repeat), callback_(std::move(callback)) {
    // guint is unsigned, so a negative delay would turn into a very long wait; it is raised to 0
    // instead.
    source_ =
        g_timeout_add(static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)), &GlibTimer::fire, this);
  }
  ~GlibTimer() override {
    if (source_ != 0) g_source_remove(source_);
  }

 private:
  static gboolean fire(gpointer data) {
    auto* timer = static_cast<GlibTimer*>(data);
    // GLib removes a one-shot source itself once fire returns G_SOURCE_REMOVE, so the id is
    // cleared first and the destructor leaves it alone.
    if (!timer->repeat_) timer->source_ = 0;
    // The callback may destroy this timer: decide the result before calling it.
    const gboolean result = timer->repeat_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    timer->callback_();
    return result;
  }

  bool repeat_;
  std::function<void()> callback_;
  guint source_ = 0;
};

class MainLoopTimerFactory final : public TimerFactory {
 public:
  std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                  std::function<void()> callback) override {
    return std::make_unique<GlibTimer>(interval, true, std::move(callback));
  }
  std::unique_ptr<Timer> oneShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
    return std::make_unique<GlibTimer>(delay, false, std::move(callback));
  }
  // With 1.2 ms to go the delay is 2 ms.
  std::unique_ptr<Timer> at(BootClock::time_point when, std::function<void()> callback) override {
    // Rounded up, so the timer never fires before its instant.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(when - BootClock::now());
    return oneShot(delay, std::move(callback));
  }
};

}  // namespace

TimerFactory& TimerFactory::mainLoop() {
  static MainLoopTimerFactory factory;
  return factory;
}

}  // namespace melliwax
