#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "services/garden_repository.h"
#include "services/preferences_store.h"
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
class ActiveFocusStore {
 public:
  // A pause this long (or longer) abandons the interval.
  static constexpr std::chrono::seconds kPauseLimit{120};

  static ActiveFocusStore& instance();

  ActiveFocusStore(PreferencesStore& preferences, GardenRepository& repository, const Clock& clock);

  // Rewrites the whole record.
  void save(const ActiveFocusSession& session);
  std::optional<ActiveFocusSession> load() const;
  void clear();

  // Once per start of the program: records an interval that ended while the program was
  // closed as completed (at its expected end) and one paused for too long as abandoned, then
  // clears it; returns the interval that can go on, or none.
  std::optional<ActiveFocusSession> reconcile();

 private:
  PreferencesStore& preferences_;
  GardenRepository& repository_;
  const Clock& clock_;
};

// Adds one to the device's count of completed focus intervals and returns the new count.
std::int64_t incrementFocusCount(PreferencesStore& preferences);

}  // namespace melliwax
