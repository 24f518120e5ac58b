#include "services/active_focus_store.h"

namespace melliwax {

namespace {

void setOrRemove(PreferencesStore::Changes& changes, const char* key,
                 const std::optional<std::string>& value) {
  if (value) {
    changes.setString(key, *value);
  } else {
    changes.remove(key);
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
  preferences_.change([&session](PreferencesStore::Changes& changes) {
    changes.setInt(preference::kActiveFocusStartedAt, toEpochMillis(session.startedAt));
    changes.setInt(preference::kActiveFocusWorkMinutes, session.workMinutes);
    changes.setInt(preference::kActiveFocusPausedSeconds, session.pausedSeconds);
    if (session.pausedAt) {
      changes.setInt(preference::kActiveFocusPausedAt, toEpochMillis(*session.pausedAt));
    } else {
      changes.remove(preference::kActiveFocusPausedAt);
    }
    setOrRemove(changes, preference::kActiveFocusGardenId, session.gardenId);
    setOrRemove(changes, preference::kActiveFocusFlowerId, session.flowerId);
  });
}

std::optional<ActiveFocusSession> ActiveFocusStore::load() const {
  const auto startedAt = preferences_.getInt(preference::kActiveFocusStartedAt);
  if (!startedAt) return std::nullopt;
  ActiveFocusSession session;
  session.startedAt = fromEpochMillis(*startedAt);
  session.workMinutes = preferences_.getInt(preference::kActiveFocusWorkMinutes).value_or(25);
  session.pausedSeconds = preferences_.getInt(preference::kActiveFocusPausedSeconds).value_or(0);
  if (const auto pausedAt = preferences_.getInt(preference::kActiveFocusPausedAt)) {
    session.pausedAt = fromEpochMillis(*pausedAt);
  }
  session.gardenId = preferences_.getString(preference::kActiveFocusGardenId);
  session.flowerId = preferences_.getString(preference::kActiveFocusFlowerId);
  return session;
}

void ActiveFocusStore::clear() {
  preferences_.change([](PreferencesStore::Changes& changes) {
    for (const char* key : {preference::kActiveFocusStartedAt, preference::kActiveFocusWorkMinutes,
                            preference::kActiveFocusGardenId, preference::kActiveFocusFlowerId,
                            preference::kActiveFocusPausedSeconds, preference::kActiveFocusPausedAt}) {
      changes.remove(key);
    }
  });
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
