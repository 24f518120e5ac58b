#pragma once

#include <chrono>

namespace melliwax {

// Where time comes from, so tests can hold it still and move it by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Monotonic time: for measuring and scheduling, never shown.
  virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;

  // The real clocks of the machine.
  static Clock& system();
};

}  // namespace melliwax
