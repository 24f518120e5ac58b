#include "utils/second_ticker.h"

#include <algorithm>

namespace melliwax {

void SecondTicker::start(std::function<void()> tick) {
  tick_ = std::move(tick);
  start_ = clock_.bootNow();
  count_ = 0;
  scheduleNext();
}

void SecondTicker::stop() { next_.reset(); }

std::int64_t SecondTicker::elapsedSeconds() const {
  return std::chrono::floor<std::chrono::seconds>(clock_.bootNow() - start_).count();
}

void SecondTicker::scheduleNext() {
  count_ = std::max(count_ + 1, elapsedSeconds() + 1);
  next_ = timers_.at(start_ + std::chrono::seconds(count_), [this] {
    // The next tick is scheduled before this one runs, so the tick may stop or restart the
    // ticker. The fired timer is kept until the next fire: its callback is running now.
    fired_ = std::move(next_);
    scheduleNext();
    auto tick = tick_;
    tick();
  });
}

}  // namespace melliwax
