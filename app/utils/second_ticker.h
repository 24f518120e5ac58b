#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "utils/clock.h"
#include "utils/timers.h"

namespace melliwax {

// A one-second ticker that does not drift: tick k falls at start + k seconds on the boot
// clock, however late the ticks before it ran. Ticks missed while the machine slept are not
// made up one by one: the next tick falls on the next whole second, and elapsedSeconds()
// tells how far the count has really gone.
class SecondTicker {
 public:
  SecondTicker(const Clock& clock, TimerFactory& timers) : clock_(clock), timers_(timers) {}

  // Starts counting from now; a running ticker is restarted.
  void start(std::function<void()> tick);
  // Cancels the next tick; safe to call from inside a tick.
  void stop();
  bool running() const { return next_ != nullptr; }
  // Whole seconds on the boot clock since the last start (k during tick k).
  std::int64_t elapsedSeconds() const;

 private:
  void scheduleNext();

  const Clock& clock_;
  TimerFactory& timers_;
  std::function<void()> tick_;
  BootClock::time_point start_;
  std::int64_t count_ = 0;
  std::unique_ptr<Timer> next_;
  std::unique_ptr<Timer> fired_;
};

}  // namespace melliwax
