#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/haptic_service.h"
#include "services/wake_lock_service.h"
#include "utils/clock.h"
#include "utils/second_ticker.h"
#include "utils/timers.h"

namespace melliwax {

struct BreakSessionServices {
  WakeLockService& wakeLock;
  HapticService& haptics;
  const Clock& clock;
  TimerFactory& timers;
  std::function<void(const std::string&)> setTrayTitle;

  static BreakSessionServices shared();
};

// A short or long break counted down on a one-second ticker, separated from the page that
// shows it. It keeps the screen awake while it counts and asks to be closed when it ends.
// Nothing of a break is recorded.
class BreakSessionEngine {
 public:
  // Takes the wake lock and starts counting.
  BreakSessionEngine(bool longBreak, std::int64_t minutes, BreakSessionServices services);
  // Disposal (also what the close button leads to): stops counting, releases the wake lock.
  ~BreakSessionEngine();
  BreakSessionEngine(const BreakSessionEngine&) = delete;
  BreakSessionEngine& operator=(const BreakSessionEngine&) = delete;

  // The application entered (true) or left (false) the resumed state.
  void setApplicationResumed(bool resumed);

  bool longBreak() const { return longBreak_; }
  std::int64_t remainingSeconds() const { return remainingSeconds_; }
  bool ended() const { return ended_; }
  // "05:00", "14:59".
  std::string display() const;

  // The view should refresh.
  sigc::signal<void()>& signalChanged() { return changed_; }
  // The break is over: close the page. Emitted from the main loop; the handler may destroy
  // the engine.
  sigc::signal<void()>& signalFinished() { return finished_; }

 private:
  void tick();

  bool longBreak_;
  BreakSessionServices services_;
  SecondTicker ticker_;
  std::unique_ptr<Timer> finishTimer_;
  std::int64_t breakSeconds_;
  std::int64_t remainingSeconds_;
  bool ended_ = false;
  sigc::signal<void()> changed_;
  sigc::signal<void()> finished_;
};

}  // namespace melliwax
