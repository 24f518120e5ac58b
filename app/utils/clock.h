#pragma once

#include <chrono>

namespace melliwax {

// CLOCK_BOOTTIME as a std::chrono clock: it never jumps when the system time is set and, unlike
// the monotonic clock, it goes on while the machine sleeps, so a countdown measured on it ends
// when it should after a suspend.
struct BootClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<BootClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

// Where time comes from, so tests can hold it still and move it by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time: for what is stored and shown. It may jump (NTP, the user).
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Boot time: for measuring and scheduling, never stored.
  virtual BootClock::time_point bootNow() const = 0;

  // The real clocks of the machine.
  static Clock& system();
};

}  // namespace melliwax
