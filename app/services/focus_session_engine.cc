#include "services/focus_session_engine.h"

#include <algorithm>
#include <cstdlib>

#include "services/first_harvest_prompt_hook.h"
#include "services/tray_title.h"
#include "utils/countdown_text.h"
#include "utils/unawaited.h"

namespace melliwax {

namespace {

constexpr char kFocusStartSource[] = "focus_start";

// The sound service starts the audio framework at its first use, which takes long enough to
// make the end of an interval late, and the end uses it (the alert, and stopping the noise
// even when none played). It is made ready this many seconds before the end, a moment after a
// tick so that the tick's frame goes first.
constexpr std::int64_t kSoundReadySeconds = 5;
constexpr auto kSoundReadyDelay = std::chrono::milliseconds(250);

// The long break follows every `every`-th completed interval. A non-positive setting would
// make the rule divide by zero; such a setting never gives a long break.
bool isLongBreak(std::int64_t focusCount, std::int64_t every) {
  if (every == 0) return false;
  const std::int64_t divisor = std::llabs(every);
  return ((focusCount % divisor) + divisor) % divisor == 0;
}

}  // namespace

FocusSessionServices FocusSessionServices::shared() {
  return {GardenRepository::instance(),
          PreferencesStore::instance(),
          ActiveFocusStore::instance(),
          WakeLockService::instance(),
          NotificationService::instance(),
          HapticService::instance(),
          AnalyticsService::instance(),
          Clock::system(),
          TimerFactory::mainLoop(),
          []() -> SoundService& { return SoundService::instance(); },
          &melliwax::setTrayTitle,
          &melliwax::maybeShowFirstHarvestPrompt,
          appFileLogger()};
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
  if (pausedAt_) {
    // Only the wall clock tells how long the saved pause has lasted; a clock set back or far
    // ahead since then must neither stretch nor spend the two minutes.
    const std::int64_t pausedFor = std::clamp<std::int64_t>(secondsSince(*pausedAt_), 0, kPauseLimitSeconds);
    pauseSince_ = services_.clock.bootNow() - std::chrono::seconds(pausedFor);
  }
  loadSoundSettings();
  if (!pausedAt_) startTimer();
  if (startedAt_ && running_ && !notificationScheduled_) {
    notificationScheduled_ = true;
    scheduleNotification();
  }
}

FocusSessionEngine::~FocusSessionEngine() {
  shown_ = false;
  stopCounting();
}

std::int64_t FocusSessionEngine::secondsSince(TimePoint time) const {
  return std::chrono::duration_cast<std::chrono::seconds>(services_.clock.now() - time).count();
}

std::int64_t FocusSessionEngine::computeRemainingSeconds() const {
  const std::int64_t planned = std::max<std::int64_t>(inputs_.workMinutes * 60, 0);
  std::int64_t elapsed = 0;
  if (inputs_.resumeStartedAt) {
    elapsed = secondsSince(*inputs_.resumeStartedAt) - inputs_.resumePausedSeconds;
    // The pause in progress does not count.
    if (inputs_.resumePausedAt) {
      elapsed -= std::clamp<std::int64_t>(secondsSince(*inputs_.resumePausedAt), 0, kPauseLimitSeconds);
    }
  }
  // After a restart only the wall clock tells the elapsed time, and it may have been set back
  // or forward meanwhile: the interval never has more than its length left, nor less than none.
  return planned - std::clamp<std::int64_t>(elapsed, 0, planned);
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
  stretchRemaining_ = remainingSeconds_;
  ticker_.start([this] { unawaited([this] { tick(); }); });
  changed();
}

void FocusSessionEngine::tick() {
  const std::int64_t left = stretchRemaining_ - ticker_.elapsedSeconds();
  if (left >= 1) {
    remainingSeconds_ = left;
    changed();
    if (left <= kSoundReadySeconds) prepareSound();
    return;
  }
  stopCounting();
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
  const std::optional<std::int64_t> focusCount = recordCompletion();
  // Unwritten, the interval still counts for the break that follows: the next start counts it.
  longBreakNext_ =
      isLongBreak(focusCount.value_or(services_.preferences.getInt(preference::kFocusCount).value_or(0) + 1),
                  inputs_.longBreakAfter);
  if (!shown_) return;
  if (writeFailed_) {
    // The break does not start by itself: the user first sees that the interval was not saved.
    showStartBreak_ = true;
    changed();
    writeFailedSignal_.emit();
    return;
  }
  if (inputs_.autoBreak) {
    enterBreak();
    return;
  }
  showStartBreak_ = true;
  changed();
  services_.maybeShowFirstHarvestPrompt();
}

std::optional<std::int64_t> FocusSessionEngine::recordCompletion() {
  const TimePoint now = services_.clock.now();
  const TimePoint startedAt = startedAt_.value_or(now);
  // A wall clock set back during the interval must not date its end before its start.
  const TimePoint completedAt =
      std::max(now, startedAt + std::chrono::minutes(std::max<std::int64_t>(inputs_.workMinutes, 0)));
  // The row first: a kill or a failure after it leaves a saved interval that the next start
  // finds on record and only counts, so the interval is counted once whatever happens.
  try {
    services_.repository.recordSession(completedAt, inputs_.workMinutes, inputs_.flowerId, inputs_.gardenId,
                                       startedAt);
  } catch (const std::exception& error) {
    completionWriteFailed("record the completed focus interval", error);
    return std::nullopt;
  }
  services_.analytics.logFocusComplete(static_cast<int>(inputs_.workMinutes), inputs_.autoBreak,
                                       pausedSeconds_, inputs_.flowerId.has_value());
  services_.notifications.cancelFocusEnd();
  try {
    return services_.activeFocus.countCompleted(startedAt);
  } catch (const std::exception& error) {
    completionWriteFailed("count the completed focus interval", error);
    return std::nullopt;
  }
}

void FocusSessionEngine::completionWriteFailed(const std::string& step, const std::exception& error) {
  writeFailed_ = true;
  services_.logger.error("Could not " + step + "; it stays saved and is settled at the next start",
                         error.what());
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
  stopCounting();
  running_ = false;
  pausedAt_ = services_.clock.now();
  pauseSince_ = services_.clock.bootNow();
  changed();
  saveActiveSession();
  notificationScheduled_ = false;
  services_.notifications.cancelFocusEnd();
  startPauseCountdown();
}

std::int64_t FocusSessionEngine::pauseElapsed() const {
  return std::chrono::floor<std::chrono::seconds>(services_.clock.bootNow() - pauseSince_).count();
}

std::int64_t FocusSessionEngine::pauseRemaining() const {
  if (!pausedAt_) return kPauseLimitSeconds;
  return kPauseLimitSeconds - std::clamp<std::int64_t>(pauseElapsed(), 0, kPauseLimitSeconds);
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
    pausedSeconds_ += std::max<std::int64_t>(pauseElapsed(), 0);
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
  stopCounting();
  changed();
  settleAbandon("pause_timeout");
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
  if (!completed_) {
    settleAbandon("user_exit");
  } else if (writeFailed_) {
    // A completion that could not be written stays saved for the next start to record.
    services_.notifications.cancelFocusEnd();
  } else {
    clearSavedSession();
  }
  if (shown_) leave([this] { close_.emit(FocusLeaveReason::userExit); });
}

void FocusSessionEngine::settleAbandon(const char* reason) {
  // Leaving never fails: an abandon that cannot be written stays saved as a pause that has
  // reached its limit, so the next start records it as abandoned rather than resuming it or
  // taking it for completed. (A pause cannot begin before the start: one left in its first two
  // minutes reopens paused for the rest of them, and is recorded when they run out.)
  try {
    recordAbandon(reason);
  } catch (const std::exception& error) {
    services_.logger.error(
        "Could not record the abandoned focus interval; it stays saved and is recorded "
        "at the next start",
        error.what());
    const TimePoint limitReached = services_.clock.now() - ActiveFocusStore::kPauseLimit;
    pausedAt_ = startedAt_ ? std::max(*startedAt_, limitReached) : limitReached;
    saveActiveSession();
    services_.notifications.cancelFocusEnd();
    return;
  }
  // A record left behind by a failed clear is dropped at the next start, which finds the
  // abandon on record.
  unawaited([this] { clearSavedSession(); });
}

void FocusSessionEngine::recordAbandon(const char* reason) {
  // A wall clock set back since the start must not date the abandon before the start.
  std::optional<TimePoint> startedAt = startedAt_;
  if (startedAt) startedAt = std::min(*startedAt, services_.clock.now());
  services_.repository.recordAbortedSession(inputs_.flowerId, inputs_.gardenId, startedAt);
  services_.analytics.logFocusAbandon(reason, static_cast<int>(inputs_.workMinutes), elapsedSeconds());
}

void FocusSessionEngine::clearSavedSession() {
  if (startedAt_) services_.activeFocus.clearIfStill(*startedAt_);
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

void FocusSessionEngine::stopCounting() {
  ticker_.stop();
  pauseCountdown_.stop();
  wingsFlapping_ = false;
  stopNoise();
  releaseWakeLock();
}

void FocusSessionEngine::acquireWakeLock() {
  if (running_) unawaited([this] { services_.wakeLock.acquire(this); });
}

void FocusSessionEngine::releaseWakeLock() {
  unawaited([this] { services_.wakeLock.release(this); });
}

void FocusSessionEngine::prepareSound() {
  if (soundReadyTimer_) return;
  soundReadyTimer_ =
      services_.timers.oneShot(kSoundReadyDelay, [this] { unawaited([this] { services_.sound(); }); });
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
