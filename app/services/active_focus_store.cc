#include "services/active_focus_store.h"

namespace melliwax {

namespace {

using std::chrono::milliseconds;

std::int64_t epochMilliseconds(TimePoint time) {
  return std::chrono::floor<milliseconds>(time.time_since_epoch()).count();
}

TimePoint fromEpochMilliseconds(std::int64_t value) { return TimePoint(milliseconds(value)); }

void setOrRemove(PreferencesStore& preferences, const char* key, const std::optional<std::string>& value) {
  if (value) {
    preferences.setString(key, *value);
  } else {
    preferences.remove(key);
  }
}

}  // namespace

ActiveFocusStore& ActiveFocusStore::instance() {
  static ActiveFocusStore store(PreferencesStore::instance(), GardenRepository::instance(), Clock::system());
  return store;
}

ActiveFocusStore::ActiveFocusStore(PreferencesStore& preferences, GardenRepository& repository,
                                   const Clock& clock)
    : preferences_(preferences), repository_(repository), clock_(clock) {}

void ActiveFocusStore::save(const ActiveFocusSession& session) {
  preferences_.setInt(preference::kActiveFocusStartedAt, epochMilliseconds(session.startedAt));
  preferences_.setInt(preference::kActiveFocusWorkMinutes, session.workMinutes);
  preferences_.setInt(preference::kActiveFocusPausedSeconds, session.pausedSeconds);
  if (session.pausedAt) {
    preferences_.setInt(preference::kActiveFocusPausedAt, epochMilliseconds(*session.pausedAt));
  } else {
    preferences_.remove(preference::kActiveFocusPausedAt);
  }
  setOrRemove(preferences_, preference::kActiveFocusGardenId, session.gardenId);
  setOrRemove(preferences_, preference::kActiveFocusFlowerId, session.flowerId);
}

std::optional<ActiveFocusSession> ActiveFocusStore::load() const {
  const auto startedAt = preferences_.getInt(preference::kActiveFocusStartedAt);
  if (!startedAt) return std::nullopt;
  ActiveFocusSession session;
  session.startedAt = fromEpochMilliseconds(*startedAt);
  session.workMinutes = preferences_.getInt(preference::kActiveFocusWorkMinutes).value_or(25);
  session.pausedSeconds = preferences_.getInt(preference::kActiveFocusPausedSeconds).value_or(0);
  if (const auto pausedAt = preferences_.getInt(preference::kActiveFocusPausedAt)) {
    session.pausedAt = fromEpochMilliseconds(*pausedAt);
  }
  session.gardenId = preferences_.getString(preference::kActiveFocusGardenId);
  session.flowerId = preferences_.getString(preference::kActiveFocusFlowerId);
  return session;
}

void ActiveFocusStore::clear() {
  for (const char* key : {preference::kActiveFocusStartedAt, preference::kActiveFocusWorkMinutes,
                          preference::kActiveFocusGardenId, preference::kActiveFocusFlowerId,
                          preference::kActiveFocusPausedSeconds, preference::kActiveFocusPausedAt}) {
    preferences_.remove(key);
  }
}

std::optional<ActiveFocusSession> ActiveFocusStore::reconcile() {
  const auto session = load();
  if (!session) return std::nullopt;
  // Recorded already, but the saved record outlived it (clearing failed after the write):
  // settling it again would record the interval twice.
  if (repository_.hasSessionStartedAt(session->startedAt)) {
    clear();
    return std::nullopt;
  }
  const TimePoint now = clock_.now();
  if (!session->pausedAt) {
    if (now < session->expectedEnd()) return session;
    incrementFocusCount(preferences_);
    repository_.recordSession(session->expectedEnd(), session->workMinutes, session->flowerId,
                              session->gardenId, session->startedAt);
  } else {
    if (now - *session->pausedAt < kPauseLimit) return session;
    repository_.recordAbortedSession(session->flowerId, session->gardenId, session->startedAt);
  }
  clear();
  return std::nullopt;
}

std::int64_t incrementFocusCount(PreferencesStore& preferences) {
  const std::int64_t count = preferences.getInt(preference::kFocusCount).value_or(0) + 1;
  preferences.setInt(preference::kFocusCount, count);
  return count;
}

}  // namespace melliwax
