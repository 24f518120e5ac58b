#include "services/focus_session_engine.h"

#include <cstdlib>

#include "services/first_harvest_prompt_hook.h"
#include "services/tray_title.h"
#include "utils/countdown_text.h"
#include "utils/unawaited.h"

namespace melliwax {

namespace {

constexpr char kFocusStartSource[] = "focus_start";

// The long break follows every `every`-th completed interval. A non-positive setting would
// make the rule divide by zero; such a setting never gives a long break.
bool isLongBreak(std::int64_t focusCount, std::int64_t every) {
  if (every == 0) return false;
  const std::int64_t divisor = std::llabs(every);
  return ((focusCount % divisor) + divisor) % divisor == 0;
}

}  // namespace

FocusSessionServices FocusSessionServices::shared() {
  return {GardenRepository::instance(),    PreferencesStore::instance(),
          ActiveFocusStore::instance(),    WakeLockService::instance(),
          NotificationService::instance(), HapticService::instance(),
          AnalyticsService::instance(),    Clock::system(),
          TimerFactory::mainLoop(),        []() -> SoundService& { return SoundService::instance(); },
          &melliwax::setTrayTitle,         &melliwax::maybeShowFirstHarvestPrompt};
}

FocusSessionEngine::FocusSessionEngine(FocusSessionInputs inputs, FocusSessionServices services)
    : inputs_(std::move(inputs)),
      services_(std::move(services)),
      ticker_(services_.clock, services_.timers),
      pauseCountdown_(services_.clock, services_.timers),
      startedAt_(inputs_.resumeStartedAt),
      pausedSeconds_(inputs_.resumePausedSeconds),
      pausedAt_(inputs_.resumePausedAt) {
  remainingSeconds_ = computeRemainingSeconds();
  loadSoundSettings();
  if (!pausedAt_) startTimer();
  if (startedAt_ && running_ && !notificationScheduled_) {
    notificationScheduled_ = true;
    scheduleNotification();
  }
}

FocusSessionEngine::~FocusSessionEngine() {
  shown_ = false;
  ticker_.stop();
  pauseCountdown_.stop();
  wingsFlapping_ = false;
  stopNoise();
  releaseWakeLock();
}

std::int64_t FocusSessionEngine::secondsSince(TimePoint time) const {
  return std::chrono::duration_cast<std::chrono::seconds>(services_.clock.now() - time).count();
}

std::int64_t FocusSessionEngine::computeRemainingSeconds() const {
  std::int64_t elapsed = 0;
  if (inputs_.resumeStartedAt) {
    elapsed = secondsSince(*inputs_.resumeStartedAt) - inputs_.resumePausedSeconds;
    // The pause in progress does not count.
    if (inputs_.resumePausedAt) elapsed -= secondsSince(*inputs_.resumePausedAt);
  }
  const std::int64_t remaining = inputs_.workMinutes * 60 - elapsed;
  return remaining < 1 ? 0 : remaining;
}

void FocusSessionEngine::loadSoundSettings() {
  auto& preferences = services_.preferences;
  sound_.alertEnabled = preferences.getBool(preference::kAlertEnabled).value_or(false);
  sound_.alertSound = preferences.getString(preference::kAlertSound).value_or("Bell");
  sound_.whiteNoiseEnabled = preferences.getBool(preference::kWhiteNoiseEnabled).value_or(false);
  sound_.whiteNoise = preferences.getString(preference::kWhiteNoise).value_or("Rain");
}

void FocusSessionEngine::saveSoundSettings() {
  unawaited([this] {
    services_.preferences.change([this](PreferencesStore::Changes& changes) {
      changes.setBool(preference::kAlertEnabled, sound_.alertEnabled);
      changes.setString(preference::kAlertSound, sound_.alertSound);
      changes.setBool(preference::kWhiteNoiseEnabled, sound_.whiteNoiseEnabled);
      changes.setString(preference::kWhiteNoise, sound_.whiteNoise);
    });
  });
}

void FocusSessionEngine::startTimer() {
  if (running_) return;
  if (!startedAt_) startedAt_ = services_.clock.now();
  if (!startLogged_ && !inputs_.resumeStartedAt) {
    services_.analytics.logFocusStart(static_cast<int>(inputs_.workMinutes), inputs_.autoBreak,
                                      inputs_.gardenId.has_value(), inputs_.flowerId.has_value());
    startLogged_ = true;
  }
  running_ = true;
  pausedAt_.reset();
  acquireWakeLock();
  saveActiveSession();
  wingsFlapping_ = true;
  if (sound_.whiteNoiseEnabled) startNoise();
  ticker_.start([this] { unawaited([this] { tick(); }); });
  changed();
}

void FocusSessionEngine::tick() {
  if (remainingSeconds_ >= 2) {
    --remainingSeconds_;
    changed();
    return;
  }
  ticker_.stop();
  wingsFlapping_ = false;
  stopNoise();
  services_.haptics.completionFeedback();
  if (sound_.alertEnabled) unawaited([this] { services_.sound().playAlert(sound_.alertSound); });
  remainingSeconds_ = 0;
  running_ = false;
  // Completed is set before the view hears of the end, so nothing the view does in return
  // can record an abandoned session for an interval that has just been completed.
  completed_ = true;
  changed();
  unawaited([this] { services_.setTrayTitle(""); });
  onWorkComplete();
}

void FocusSessionEngine::onWorkComplete() {
  releaseWakeLock();
  const std::int64_t focusCount = incrementFocusCount(services_.preferences);
  const TimePoint now = services_.clock.now();
  services_.repository.recordSession(now, inputs_.workMinutes, inputs_.flowerId, inputs_.gardenId,
                                     startedAt_.value_or(now));
  services_.analytics.logFocusComplete(static_cast<int>(inputs_.workMinutes), inputs_.autoBreak,
                                       pausedSeconds_, inputs_.flowerId.has_value());
  clearSavedSession();
  longBreakNext_ = isLongBreak(focusCount, inputs_.longBreakAfter);
  if (!shown_) return;
  if (inputs_.autoBreak) {
    enterBreak();
    return;
  }
  showStartBreak_ = true;
  changed();
  services_.maybeShowFirstHarvestPrompt();
}

void FocusSessionEngine::enterBreak() {
  if (enteredBreak_ || !completed_ || !shown_) return;
  enteredBreak_ = true;
  const BreakChoice choice{longBreakNext_,
                           longBreakNext_ ? inputs_.longBreakMinutes : inputs_.shortBreakMinutes};
  leave([this, choice] { enterBreak_.emit(choice); });
}

void FocusSessionEngine::togglePause() {
  if (running_) {
    pause();
  } else {
    resume();
  }
}

void FocusSessionEngine::pause() {
  if (!running_) return;
  ticker_.stop();
  wingsFlapping_ = false;
  stopNoise();
  releaseWakeLock();
  running_ = false;
  pausedAt_ = services_.clock.now();
  changed();
  saveActiveSession();
  notificationScheduled_ = false;
  services_.notifications.cancelFocusEnd();
  startPauseCountdown();
}

std::int64_t FocusSessionEngine::pauseRemaining() const {
  if (!pausedAt_) return kPauseLimitSeconds;
  const std::int64_t paused = secondsSince(*pausedAt_);
  return paused >= kPauseLimitSeconds ? 0 : kPauseLimitSeconds - paused;
}

void FocusSessionEngine::startPauseCountdown() {
  pauseCountdown_.stop();
  pauseSecondsLeft_ = pauseRemaining();
  if (pauseSecondsLeft_ > 0) {
    pauseCountdown_.start([this] { unawaited([this] { pauseCountdownTick(); }); });
    changed();
  } else {
    abandonByPauseTimeout();
  }
}

void FocusSessionEngine::pauseCountdownTick() {
  const std::int64_t remaining = pauseRemaining();
  if (remaining > 0) {
    if (shown_) {
      pauseSecondsLeft_ = remaining;
      changed();
    }
    return;
  }
  pauseCountdown_.stop();
  if (shown_) pauseSecondsLeft_ = 0;
  abandonByPauseTimeout();
}

void FocusSessionEngine::firstFrameDrawn() {
  if (shown_ && !exiting_ && !completed_ && !running_ && pausedAt_ && !pauseCountdown_.running()) {
    startPauseCountdown();
  }
}

void FocusSessionEngine::resume() {
  if (running_ || completed_ || exiting_) return;
  pauseCountdown_.stop();
  pauseSecondsLeft_ = 0;
  if (pausedAt_) {
    pausedSeconds_ += secondsSince(*pausedAt_);
    pausedAt_.reset();
  }
  startTimer();
  if (!notificationScheduled_) {
    notificationScheduled_ = true;
    scheduleNotification();
  }
}

void FocusSessionEngine::abandonByPauseTimeout() {
  if (exiting_ || completed_) return;
  exiting_ = true;
  ticker_.stop();
  pauseCountdown_.stop();
  wingsFlapping_ = false;
  stopNoise();
  releaseWakeLock();
  changed();
  recordAbandon("pause_timeout");
  clearSavedSession();
  if (shown_) leave([this] { close_.emit(FocusLeaveReason::pauseTimeout); });
}

void FocusSessionEngine::exitSession() {
  if (exiting_) return;
  exiting_ = true;
  // Without the ticker the interval can no longer complete.
  ticker_.stop();
  pauseCountdown_.stop();
  releaseWakeLock();
  changed();
  if (!completed_) recordAbandon("user_exit");
  clearSavedSession();
  if (shown_) leave([this] { close_.emit(FocusLeaveReason::userExit); });
}

void FocusSessionEngine::recordAbandon(const char* reason) {
  services_.repository.recordAbortedSession(inputs_.flowerId, inputs_.gardenId, startedAt_);
  services_.analytics.logFocusAbandon(reason, static_cast<int>(inputs_.workMinutes), elapsedSeconds());
}

void FocusSessionEngine::clearSavedSession() {
  services_.activeFocus.clear();
  services_.notifications.cancelFocusEnd();
}

std::int64_t FocusSessionEngine::elapsedSeconds() const {
  return inputs_.workMinutes * 60 - remainingSeconds_;
}

void FocusSessionEngine::saveActiveSession() {
  if (!startedAt_) return;
  const ActiveFocusSession session{*startedAt_,      inputs_.workMinutes, inputs_.gardenId,
                                   inputs_.flowerId, pausedSeconds_,      pausedAt_};
  unawaited([this, &session] { services_.activeFocus.save(session); });
}

void FocusSessionEngine::scheduleNotification() {
  // The notification service of this desktop cannot fail, so nothing here needs swallowing.
  const TimePoint expectedEnd =
      *startedAt_ + std::chrono::minutes(inputs_.workMinutes) + std::chrono::seconds(pausedSeconds_);
  if (!services_.notifications.hasPermission()) {
    const bool granted = services_.notifications.requestPermission();
    services_.analytics.logNotificationPermission(granted, kFocusStartSource);
  }
  services_.notifications.scheduleFocusEnd(expectedEnd);
}

void FocusSessionEngine::changeSoundSettings(const FocusSoundSettings& settings) {
  sound_ = settings;
  saveSoundSettings();
  if (sound_.whiteNoiseEnabled && running_) {
    startNoise();
  } else {
    stopNoise();
  }
  changed();
}

void FocusSessionEngine::setApplicationResumed(bool resumed) {
  if (!resumed) {
    releaseWakeLock();
  } else if (running_) {
    acquireWakeLock();
  }
}

void FocusSessionEngine::acquireWakeLock() {
  if (running_) unawaited([this] { services_.wakeLock.acquire(this); });
}

void FocusSessionEngine::releaseWakeLock() {
  unawaited([this] { services_.wakeLock.release(this); });
}

void FocusSessionEngine::startNoise() {
  unawaited([this] { services_.sound().startNoise(sound_.whiteNoise); });
}

void FocusSessionEngine::stopNoise() {
  unawaited([this] { services_.sound().stopNoise(); });
}

void FocusSessionEngine::leave(std::function<void()> emit) {
  shown_ = false;
  leaveTimer_ =
      services_.timers.oneShot(std::chrono::milliseconds(0), [emit = std::move(emit)] { unawaited(emit); });
}

FocusSessionEngine::State FocusSessionEngine::state() const {
  if (enteredBreak_ || (!shown_ && !exiting_)) return State::gone;
  if (exiting_) return State::leaving;
  if (completed_) return showStartBreak_ ? State::completedWaiting : State::completing;
  return running_ ? State::running : State::paused;
}

std::string FocusSessionEngine::display() const { return countdownText(remainingSeconds_); }

std::string FocusSessionEngine::pauseRemainingDisplay() const {
  return shortCountdownText(pauseSecondsLeft_);
}

}  // namespace melliwax
