/*
 * Keeps time as one counter of elapsed microseconds, from which the wall and boot clocks are
 * derived by adding offsets. Timers are stored by due time on that counter and run on the caller's
 * stack inside `advance()`. Destroying the handle returned for a timer cancels it.
 */
#include "fake_clock.h"

#include <algorithm>

namespace melliwax::testing {

using std::chrono::microseconds;

class FakeClock::Handle final : public Timer {
 public:
  Handle(FakeClock& clock, int id) : clock_(clock), id_(id), alive_(clock.alive_) {}
  ~Handle() override {
    // The shared flag lets a handle outlive the clock. Erasing the ID of a one-shot timer that has
    // already fired does nothing.
    if (*alive_) clock_.timers_.erase(id_);
  }

 private:
  FakeClock& clock_;
  int id_;
  std::shared_ptr<bool> alive_;
};

FakeClock::FakeClock(std::chrono::system_clock::time_point start)
    : wallStart_(start), bootStart_(BootClock::time_point() + std::chrono::hours(1)) {}

FakeClock::~FakeClock() { *alive_ = false; }

std::chrono::system_clock::time_point FakeClock::defaultStart() {
  return std::chrono::system_clock::time_point(std::chrono::microseconds(1741464309042137));
}

std::unique_ptr<Timer> FakeClock::periodic(std::chrono::milliseconds interval,
                                           std::function<void()> callback) {
  return schedule(elapsed_ + interval, interval, std::move(callback));
}

std::unique_ptr<Timer> FakeClock::oneShot(std::chrono::milliseconds delay, std::function<void()> callback) {
  return schedule(elapsed_ + std::max(delay, std::chrono::milliseconds(0)), microseconds(0),
                  std::move(callback));
}

std::unique_ptr<Timer> FakeClock::at(BootClock::time_point when, std::function<void()> callback) {
  // Timers wait on the monotonic clock: the time slept so far is not theirs to wait.
  const auto due = std::chrono::ceil<microseconds>(when - bootStart_) - slept_;
  // For example, after 5 min advanced and 10 min slept, a timer for 20 min past the boot start is
  // due at 10 on the counter, so it fires after 5 more. A time already past becomes due now and
  // fires at the next `advance()`.
  return schedule(std::max(due, elapsed_), microseconds(0), std::move(callback));
}

std::unique_ptr<Timer> FakeClock::schedule(microseconds due, microseconds interval,
                                           std::function<void()> callback) {
  const int id = nextId_++;
  timers_[id] = {due, interval, std::move(callback)};
  return std::make_unique<Handle>(*this, id);
}

void FakeClock::advance(microseconds by) {
  const microseconds target = elapsed_ + by;
  for (;;) {
    // The earliest due timer; among equal times, the one scheduled first.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    }
    if (next == timers_.end()) break;
    elapsed_ = std::max(elapsed_, next->second.due);
    // The callback may destroy its own handle or add timers, so it is copied and its entry updated
    // before it runs, and the search then starts afresh. A 100 ms timer advanced by 250 ms fires
    // at 100 and 200 and is left due at 300.
    auto callback = next->second.callback;
    if (next->second.interval.count() > 0) {
      next->second.due += next->second.interval;
    } else {
      timers_.erase(next);
    }
    callback();
  }
  elapsed_ = target;
}

void FakeClock::setWallTime(std::chrono::system_clock::time_point time) { wallStart_ = time - elapsed_; }

void FakeClock::sleep(microseconds by) {
  // `now()` does not add `slept_`, so the wall offset has to carry the sleep itself.
  wallStart_ += by;
  slept_ += by;
}

}  // namespace melliwax::testing
