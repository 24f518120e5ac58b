#pragma once

#include <functional>
#include <memory>

#include "utils/clock.h"
#include "utils/timers.h"

namespace melliwax {

// Runs `onNewDay` just after every local midnight, for as long as it lives.
class DayRollover {
 public:
  DayRollover(TimerFactory& timers, const Clock& clock, std::function<void()> onNewDay);

 private:
  void schedule();

  TimerFactory& timers_;
  const Clock& clock_;
  std::function<void()> onNewDay_;
  std::unique_ptr<Timer> timer_;
};

}  // namespace melliwax
