#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "utils/clock.h"

namespace melliwax {

// A scheduled callback; destroying the handle cancels it.
class Timer {
 public:
  virtual ~Timer() = default;
};

// Makes timers on the main loop, or on a fake clock in tests.
class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                          std::function<void()> callback) = 0;
  virtual std::unique_ptr<Timer> oneShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
  // Fires once at an instant of the boot clock, so a countdown can schedule tick k at
  // start + k seconds instead of adding up the delays of separate timeouts. The wait itself
  // runs on the monotonic clock: a timer due during a suspend fires soon after the wake-up.
  virtual std::unique_ptr<Timer> at(BootClock::time_point when, std::function<void()> callback) = 0;

  // Timers of the GLib main loop (monotonic clock).
  static TimerFactory& mainLoop();
};

}  // namespace melliwax
