#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "services/garden_repository.h"
#include "services/preferences_store.h"
#include "utils/app_file_log.h"
#include "utils/clock.h"

namespace melliwax {

// A running or paused focus interval as kept across restarts.
struct ActiveFocusSession {
  TimePoint startedAt{};
  std::int64_t workMinutes = 25;
  std::optional<std::string> gardenId;
  std::optional<std::string> flowerId;
  std::int64_t pausedSeconds = 0;     // pauses that have ended
  std::optional<TimePoint> pausedAt;  // start of the pause in progress

  // When the countdown of a running interval reaches zero.
  TimePoint expectedEnd() const {
    return startedAt + std::chrono::minutes(workMinutes) + std::chrono::seconds(pausedSeconds);
  }

  bool operator==(const ActiveFocusSession&) const = default;
};

// Keeps the interval in progress in the device-local preferences so that a restart can settle
// or continue it. Holds no state of its own; nothing is caught.
//
// The device's count of completed intervals ("focusCount") equals the number of completed
// rows this device recorded, whatever moment the program is killed at: a completed interval
// is recorded first, then counted and cleared in one preferences write; a restart finds a
// record whose row exists and only counts and clears it.
class ActiveFocusStore {
 public:
  // A pause this long (or longer) abandons the interval.
  static constexpr std::chrono::seconds kPauseLimit{120};
  // The work lengths the timer page and onboarding can set.
  static constexpr std::int64_t kMinWorkMinutes = 1;
  static constexpr std::int64_t kMaxWorkMinutes = 60;

  static ActiveFocusStore& instance();

  ActiveFocusStore(PreferencesStore& preferences, GardenRepository& repository, const Clock& clock,
                   AppFileLogger& logger);

  // Rewrites the whole record.
  void save(const ActiveFocusSession& session);
  // The saved record, or none when there is none or it holds values the app cannot have
  // written (see reconcile).
  std::optional<ActiveFocusSession> load() const;
  void clear();
  // Clears the record only while it is still the interval started at `startedAt`: another
  // instance on this profile may have saved its own since.
  void clearIfStill(TimePoint startedAt);
  // Adds one to "focusCount" and, in the same write, clears the record while it is still the
  // interval started at `startedAt`. Returns the new count.
  std::int64_t countCompleted(TimePoint startedAt);

  // Once per start of the program: records an interval that ended while the program was
  // closed as completed (at its expected end) and one paused for too long as abandoned, then
  // clears it; returns the interval that can go on, or none. A record whose row was written
  // before the program stopped is only counted (when completed) and cleared. A record with
  // values the app cannot produce is dropped with a warning in the file log.
  std::optional<ActiveFocusSession> reconcile();

 private:
  struct Loaded {
    std::optional<ActiveFocusSession> session;
    std::string refused;  // why a present record cannot be trusted; empty when it can
  };
  Loaded read() const;

  PreferencesStore& preferences_;
  GardenRepository& repository_;
  const Clock& clock_;
  AppFileLogger& logger_;
};

}  // namespace melliwax
