#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/active_focus_store.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "services/haptic_service.h"
#include "services/notification_service.h"
#include "services/preferences_store.h"
#include "services/sound_service.h"
#include "services/wake_lock_service.h"
#include "utils/app_file_log.h"
#include "utils/clock.h"
#include "utils/second_ticker.h"
#include "utils/timers.h"

namespace melliwax {

// What a focus page is opened with; fixed for the life of the page.
struct FocusSessionInputs {
  std::int64_t workMinutes = 25;
  std::int64_t shortBreakMinutes = 5;
  std::int64_t longBreakMinutes = 15;
  std::int64_t longBreakAfter = 4;
  bool autoBreak = false;
  std::optional<std::string> gardenId;
  std::optional<std::string> flowerId;
  // Set only when a saved interval is continued.
  std::optional<TimePoint> resumeStartedAt;
  std::int64_t resumePausedSeconds = 0;
  std::optional<TimePoint> resumePausedAt;

  bool operator==(const FocusSessionInputs&) const = default;
};

// The sound choices of the focus page, kept in the device-local preferences.
struct FocusSoundSettings {
  bool alertEnabled = false;
  std::string alertSound = "Bell";
  bool whiteNoiseEnabled = false;
  std::string whiteNoise = "Rain";

  bool operator==(const FocusSoundSettings&) const = default;
};

// The break that follows a completed interval.
struct BreakChoice {
  bool longBreak = false;
  std::int64_t minutes = 0;

  bool operator==(const BreakChoice&) const = default;
};

// Why the focus page closes itself.
enum class FocusLeaveReason {
  userExit,      // the exit control was confirmed: close without a message
  pauseTimeout,  // the pause lasted two minutes: close and show the abandon message below
};

// Everything the engine talks to. Tests build their own; shared() gives the real ones.
struct FocusSessionServices {
  GardenRepository& repository;
  PreferencesStore& preferences;
  ActiveFocusStore& activeFocus;
  WakeLockService& wakeLock;
  NotificationService& notifications;
  HapticService& haptics;
  AnalyticsService& analytics;
  const Clock& clock;
  TimerFactory& timers;
  // Looked up at each use: a desktop without audio only loses the sound.
  std::function<SoundService&()> sound;
  std::function<void(const std::string&)> setTrayTitle;
  std::function<void()> maybeShowFirstHarvestPrompt;
  AppFileLogger& logger;

  static FocusSessionServices shared();
};

// One focus interval, separated from the page that shows it: counts the work minutes down on
// a one-second ticker, pauses and resumes, abandons the interval after a two-minute pause or
// when the user exits, and records one completed session at the end, leading into a break.
// It saves itself for restarts, keeps the screen awake while counting, plays the sounds and
// reports usage events. At most one session row is written per engine.
//
// The countdown and the pause limit are measured on the boot clock, which neither jumps when
// the system time is set nor stops while the machine sleeps; the wall clock only dates what is
// stored. When completion cannot be written, the interval stays saved for the next start, the
// page is told (signalWriteFailed) and the user can still take the break or leave.
//
// The page drives it through the operations below and observes it through the signals.
// Handlers of signalClose and signalEnterBreak may destroy the engine (they run from the main
// loop, never inside an engine call); handlers of signalChanged must not.
class FocusSessionEngine {
 public:
  enum class State { running, paused, completing, completedWaiting, leaving, gone };

  // A pause this long abandons the interval.
  static constexpr std::int64_t kPauseLimitSeconds = ActiveFocusStore::kPauseLimit.count();

  // Starts counting at once, unless the inputs continue a paused interval: then it shows the
  // paused state until firstFrameDrawn().
  FocusSessionEngine(FocusSessionInputs inputs, FocusSessionServices services);
  // Disposal: stops the timers, the noise and the wing animation and releases the wake lock.
  // Records and clears nothing: a saved interval is left to the next start.
  ~FocusSessionEngine();
  FocusSessionEngine(const FocusSessionEngine&) = delete;
  FocusSessionEngine& operator=(const FocusSessionEngine&) = delete;

  // The page has drawn its first frame: a continued paused interval starts its pause
  // countdown (or is abandoned at once when its pause is already too long).
  void firstFrameDrawn();
  // The pause / resume button.
  void togglePause();
  void pause();
  void resume();
  // The "Start Break" button.
  void enterBreak();
  // The slide-to-exit control was confirmed.
  void exitSession();
  // Every change reported by the sound settings sheet: saved, and the noise follows.
  void changeSoundSettings(const FocusSoundSettings& settings);
  // The application entered (true) or left (false) the resumed state.
  void setApplicationResumed(bool resumed);

  // What the view shows.
  State state() const;
  bool running() const { return running_; }
  bool paused() const { return !running_ && pausedAt_.has_value(); }
  bool completed() const { return completed_; }
  bool exiting() const { return exiting_; }
  bool showStartBreak() const { return showStartBreak_; }
  // Completion could not be written; the saved interval is kept for the next start.
  bool writeFailed() const { return writeFailed_; }
  bool soundOff() const { return !sound_.alertEnabled && !sound_.whiteNoiseEnabled; }
  // The bee's wings flap (the two-second wing animation runs) while counting.
  bool wingsFlapping() const { return wingsFlapping_; }
  std::int64_t remainingSeconds() const { return remainingSeconds_; }
  std::int64_t pauseSecondsLeft() const { return pauseSecondsLeft_; }
  // "25:00", "04:07", "00:00".
  std::string display() const;
  // "2:00", "1:05", "0:09".
  std::string pauseRemainingDisplay() const;
  const FocusSoundSettings& soundSettings() const { return sound_; }
  const FocusSessionInputs& inputs() const { return inputs_; }
  bool longBreakNext() const { return longBreakNext_; }

  // The view should refresh.
  sigc::signal<void()>& signalChanged() { return changed_; }
  // Replace the focus page by the break page.
  sigc::signal<void(BreakChoice)>& signalEnterBreak() { return enterBreak_; }
  // Close the focus page.
  sigc::signal<void(FocusLeaveReason)>& signalClose() { return close_; }
  // Completion could not be written: tell the user.
  sigc::signal<void()>& signalWriteFailed() { return writeFailedSignal_; }

 private:
  std::int64_t computeRemainingSeconds() const;
  void loadSoundSettings();
  void saveSoundSettings();
  void startTimer();
  void tick();
  void onWorkComplete();
  // Records the completed session, then counts it and clears the saved interval; returns the
  // new count of completed intervals, or none when a write failed.
  std::optional<std::int64_t> recordCompletion();
  void completionWriteFailed(const std::string& step, const std::exception& error);
  void startPauseCountdown();
  void pauseCountdownTick();
  std::int64_t pauseRemaining() const;
  std::int64_t pauseElapsed() const;
  void abandonByPauseTimeout();
  void recordAbandon(const char* reason);
  void settleAbandon(const char* reason);
  void clearSavedSession();
  void saveActiveSession();
  void scheduleNotification();
  // Neither the interval nor a pause counts on, the bee rests, the white noise ends and the
  // screen may sleep again.
  void stopCounting();
  void acquireWakeLock();
  void releaseWakeLock();
  // Makes the sound service ready for the end of the interval, off the last tick.
  void prepareSound();
  void startNoise();
  void stopNoise();
  std::int64_t elapsedSeconds() const;
  std::int64_t secondsSince(TimePoint time) const;
  // Emits from the main loop, so that a page destroying the engine in its handler does not
  // pull the engine out from under a running operation. The page counts as gone from now on.
  void leave(std::function<void()> emit);
  void changed() { changed_.emit(); }

  FocusSessionInputs inputs_;
  FocusSessionServices services_;
  SecondTicker ticker_;
  SecondTicker pauseCountdown_;
  std::unique_ptr<Timer> leaveTimer_;
  std::unique_ptr<Timer> soundReadyTimer_;

  std::int64_t remainingSeconds_ = 0;
  // The remaining seconds when the current running stretch began (the ticker counts from it).
  std::int64_t stretchRemaining_ = 0;
  std::optional<TimePoint> startedAt_;
  bool running_ = false;
  std::int64_t pauseSecondsLeft_ = 0;
  std::int64_t pausedSeconds_ = 0;
  std::optional<TimePoint> pausedAt_;
  // When the current pause began, on the boot clock.
  BootClock::time_point pauseSince_{};
  bool exiting_ = false;
  bool completed_ = false;
  bool enteredBreak_ = false;
  bool longBreakNext_ = false;
  bool showStartBreak_ = false;
  bool startLogged_ = false;
  bool notificationScheduled_ = false;
  bool wingsFlapping_ = false;
  bool shown_ = true;
  bool writeFailed_ = false;
  FocusSoundSettings sound_;

  sigc::signal<void()> changed_;
  sigc::signal<void(BreakChoice)> enterBreak_;
  sigc::signal<void(FocusLeaveReason)> close_;
  sigc::signal<void()> writeFailedSignal_;
};

}  // namespace melliwax
