#pragma once

#include <chrono>
#include <functional>
#include <memory>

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
  // Fires once at a monotonic instant, so a countdown can schedule tick k at start + k
  // seconds instead of adding up the delays of separate timeouts.
  virtual std::unique_ptr<Timer> at(std::chrono::steady_clock::time_point when,
                                    std::function<void()> callback) = 0;

  // Timers of the GLib main loop (monotonic clock).
  static TimerFactory& mainLoop();
};

}  // namespace melliwax
