#include "utils/day_rollover.h"

#include "utils/local_day.h"

namespace melliwax {

DayRollover::DayRollover(TimerFactory& timers, const Clock& clock, std::function<void()> onNewDay)
    : timers_(timers), clock_(clock), onNewDay_(std::move(onNewDay)) {
  schedule();
}

void DayRollover::schedule() {
  timer_.reset();
  const TimePoint now = clock_.now();
  const auto untilMidnight = std::chrono::ceil<std::chrono::milliseconds>(addLocalDays(now, 1) - now);
  // Replacing the timer from inside its own callback ends that callback: reschedule last.
  timer_ = timers_.oneShot(untilMidnight + std::chrono::seconds(1), [this] {
    onNewDay_();
    schedule();
  });
}

}  // namespace melliwax
