#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "utils/clock.h"
#include "utils/timers.h"

namespace melliwax::testing {

// A clock that stands still until a test moves it, and timers that fire only while it does.
class FakeClock final : public Clock, public TimerFactory {
 public:
  // Starts at 2025-03-08 20:05:09.042137 UTC unless told otherwise.
  explicit FakeClock(std::chrono::system_clock::time_point start = defaultStart());
  ~FakeClock() override;

  std::chrono::system_clock::time_point now() const override { return wallStart_ + elapsed_; }
  BootClock::time_point bootNow() const override { return bootStart_ + elapsed_ + slept_; }

  std::unique_ptr<Timer> periodic(std::chrono::milliseconds interval,
                                  std::function<void()> callback) override;
  std::unique_ptr<Timer> oneShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
  std::unique_ptr<Timer> at(BootClock::time_point when, std::function<void()> callback) override;

  // Moves time forward, firing every timer that falls due on the way, in time order and
  // with the clock set to each one's due time while it runs.
  void advance(std::chrono::microseconds by);
  // Sets the wall clock without moving the boot clock (a changed system time).
  void setWallTime(std::chrono::system_clock::time_point time);
  // The machine sleeps: the wall and boot clocks move on, the monotonic clock that timers wait
  // on stands still, so nothing fires until time is advanced after the wake-up.
  void sleep(std::chrono::microseconds by);

  std::size_t pendingTimers() const { return timers_.size(); }

  static std::chrono::system_clock::time_point defaultStart();

 private:
  struct Scheduled {
    std::chrono::microseconds due;
    std::chrono::microseconds interval;  // zero for a one-shot timer
    std::function<void()> callback;
  };
  class Handle;

  std::unique_ptr<Timer> schedule(std::chrono::microseconds due, std::chrono::microseconds interval,
                                  std::function<void()> callback);

  std::chrono::system_clock::time_point wallStart_;
  BootClock::time_point bootStart_;
  std::chrono::microseconds elapsed_{0};
  std::chrono::microseconds slept_{0};
  std::map<int, Scheduled> timers_;
  int nextId_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace melliwax::testing
