/*
 * Counts a break down by subtracting the ticker's elapsed seconds from the full length at each
 * tick, so a late tick causes no drift. When less than one second is left, tick() stops the
 * ticker, publishes the end state, gives feedback and frees the screen. The request to close the
 * page follows from a separate timer.
 */
#include "services/break_session_engine.h"

#include "services/tray_title.h"
#include "utils/countdown_text.h"
#include "utils/unawaited.h"

namespace melliwax {

BreakSessionServices BreakSessionServices::shared() {
  return {WakeLockService::instance(), HapticService::instance(), Clock::system(), TimerFactory::mainLoop(),
          &melliwax::setTrayTitle};
}

// Members initialise in declaration order: services_ has to stand before ticker_, which is built
// from it, and breakSeconds_ before remainingSeconds_.
BreakSessionEngine::BreakSessionEngine(bool longBreak, std::int64_t minutes, BreakSessionServices services)
    : longBreak_(longBreak),
      services_(std::move(services)),
      ticker_(services_.clock, services_.timers),
      breakSeconds_(minutes * 60),
      remainingSeconds_(breakSeconds_) {
  unawaited([this] { services_.wakeLock.acquire(this); });
  ticker_.start([this] { unawaited([this] { tick(); }); });
}

BreakSessionEngine::~BreakSessionEngine() {
  ticker_.stop();
  unawaited([this] { services_.wakeLock.release(this); });
}

void BreakSessionEngine::tick() {
  // Measured on the boot clock, so a break that spans a suspend ends on time.
  const std::int64_t left = breakSeconds_ - ticker_.elapsedSeconds();
  if (left >= 1) {
    remainingSeconds_ = left;
    changed_.emit();
    return;
  }
  ticker_.stop();
  remainingSeconds_ = 0;
  ended_ = true;
  changed_.emit();
  services_.haptics.completionFeedback();
  unawaited([this] { services_.wakeLock.release(this); });
  unawaited([this] { services_.setTrayTitle(""); });
  // The zero delay lets tick() return first, since a handler of this signal may destroy the
  // engine.
  finishTimer_ = services_.timers.oneShot(std::chrono::milliseconds(0),
                                          [this] { unawaited([this] { finished_.emit(); }); });
}

void BreakSessionEngine::setApplicationResumed(bool resumed) {
  if (!resumed) {
    unawaited([this] { services_.wakeLock.release(this); });
  } else if (remainingSeconds_ > 0) {
    // Once the break has ended remainingSeconds_ is 0, so resuming does not take the lock again.
    unawaited([this] { services_.wakeLock.acquire(this); });
  }
}

std::string BreakSessionEngine::display() const { return countdownText(remainingSeconds_); }

}  // namespace melliwax
