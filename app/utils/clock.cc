/*
 * Supplies the real wall and boot clocks behind the Clock interface, through one shared object
 * without state.
 */
#include "utils/clock.h"

#include <time.h>

namespace melliwax {

BootClock::time_point BootClock::now() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  // Both parts are joined as nanoseconds: 2 s and 5 ns become 2,000,000,005.
  return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  BootClock::time_point bootNow() const override { return BootClock::now(); }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

}  // namespace melliwax
