/*
 * Keeps one focus interval in six preference keys and, at start-up, decides from them whether it
 * goes on, ended or was given up. save() writes the keys; read() checks them and hands back a
 * session or a reason for refusal, which load() drops and reconcile() logs. reconcile() first asks
 * the repository whether a row for the start time exists, and only then compares the clock with
 * the record. Rows are written before the record is removed, so a stop in between leaves a record
 * that the next start can still match to its row.
 */
#include "services/active_focus_store.h"

#include "utils/local_day.h"

namespace melliwax {

namespace {

// Each key that save() writes must be listed here, or clearing would leave a stale value behind.
constexpr const char* kRecordKeys[] = {
    preference::kActiveFocusStartedAt,     preference::kActiveFocusWorkMinutes,
    preference::kActiveFocusGardenId,      preference::kActiveFocusFlowerId,
    preference::kActiveFocusPausedSeconds, preference::kActiveFocusPausedAt};

// 2000-01-01T00:00:00Z: nothing this app saved started earlier.
constexpr std::int64_t kEarliestMillis = 946684800000;
// A clock set a little ahead of the one that saved the record is tolerated; more is not.
constexpr std::int64_t kFutureToleranceMillis = 24LL * 60 * 60 * 1000;
// Pauses end within two minutes each; a day of them is more than any interval can hold.
constexpr std::int64_t kMaxPausedSeconds = 24LL * 60 * 60;

void setOrRemove(PreferencesStore::Changes& changes, const char* key,
                 const std::optional<std::string>& value) {
  if (value) {
    changes.setString(key, *value);
  } else {
    changes.remove(key);
  }
}

void removeRecord(PreferencesStore::Changes& changes) {
  for (const char* key : kRecordKeys) changes.remove(key);
}

// The start time in milliseconds identifies an interval. With no record getInt gives an empty
// optional, which equals no number, so the answer is false.
bool isStill(const PreferencesStore::Changes& changes, TimePoint startedAt) {
  return changes.getInt(preference::kActiveFocusStartedAt) == toEpochMillis(startedAt);
}

}  // namespace

ActiveFocusStore& ActiveFocusStore::instance() {
  static ActiveFocusStore store(PreferencesStore::instance(), GardenRepository::instance(), Clock::system(),
                                appFileLogger());
  return store;
}

ActiveFocusStore::ActiveFocusStore(PreferencesStore& preferences, GardenRepository& repository,
                                   const Clock& clock, AppFileLogger& logger)
    : preferences_(preferences), repository_(repository), clock_(clock), logger_(logger) {}

void ActiveFocusStore::save(const ActiveFocusSession& session) {
  preferences_.change([&session](PreferencesStore::Changes& changes) {
    changes.setInt(preference::kActiveFocusStartedAt, toEpochMillis(session.startedAt));
    changes.setInt(preference::kActiveFocusWorkMinutes, session.workMinutes);
    changes.setInt(preference::kActiveFocusPausedSeconds, session.pausedSeconds);
    if (session.pausedAt) {
      changes.setInt(preference::kActiveFocusPausedAt, toEpochMillis(*session.pausedAt));
    } else {
      // Without this a pause time from an earlier save would survive and make a running interval
      // look paused.
      changes.remove(preference::kActiveFocusPausedAt);
    }
    setOrRemove(changes, preference::kActiveFocusGardenId, session.gardenId);
    setOrRemove(changes, preference::kActiveFocusFlowerId, session.flowerId);
  });
}

ActiveFocusStore::Loaded ActiveFocusStore::read() const {
  const auto startedAt = preferences_.getInt(preference::kActiveFocusStartedAt);
  // The start time decides whether a record exists at all; other keys without it are ignored, with
  // no refusal.
  if (!startedAt) return {};
  const std::int64_t workMinutes = preferences_.getInt(preference::kActiveFocusWorkMinutes).value_or(25);
  const std::int64_t pausedSeconds = preferences_.getInt(preference::kActiveFocusPausedSeconds).value_or(0);
  const auto pausedAt = preferences_.getInt(preference::kActiveFocusPausedAt);
  // Checked on the stored integers, before any of them becomes a time point that could overflow.
  const std::int64_t latest = toEpochMillis(clock_.now()) + kFutureToleranceMillis;
  if (workMinutes < kMinWorkMinutes || workMinutes > kMaxWorkMinutes) {
    return {std::nullopt, "work minutes " + std::to_string(workMinutes) + " out of range"};
  }
  if (pausedSeconds < 0 || pausedSeconds > kMaxPausedSeconds) {
    return {std::nullopt, "paused seconds " + std::to_string(pausedSeconds) + " out of range"};
  }
  if (*startedAt < kEarliestMillis || *startedAt > latest) {
    return {std::nullopt, "start time " + std::to_string(*startedAt) + " out of range"};
  }
  if (pausedAt && (*pausedAt < *startedAt || *pausedAt > latest)) {
    return {std::nullopt, "pause time " + std::to_string(*pausedAt) + " out of range"};
  }
  ActiveFocusSession session;
  session.startedAt = fromEpochMillis(*startedAt);
  session.workMinutes = workMinutes;
  session.pausedSeconds = pausedSeconds;
  if (pausedAt) session.pausedAt = fromEpochMillis(*pausedAt);
  session.gardenId = preferences_.getString(preference::kActiveFocusGardenId);
  session.flowerId = preferences_.getString(preference::kActiveFocusFlowerId);
  return {session, {}};
}

std::optional<ActiveFocusSession> ActiveFocusStore::load() const { return read().session; }

void ActiveFocusStore::clear() { preferences_.change(removeRecord); }

void ActiveFocusStore::clearIfStill(TimePoint startedAt) {
  preferences_.change([startedAt](PreferencesStore::Changes& changes) {
    if (isStill(changes, startedAt)) removeRecord(changes);
  });
}

std::int64_t ActiveFocusStore::countCompleted(TimePoint startedAt) {
  std::int64_t count = 0;
  // The new count leaves the lambda through the captured reference, so this relies on change()
  // running it before returning.
  preferences_.change([startedAt, &count](PreferencesStore::Changes& changes) {
    count = changes.getInt(preference::kFocusCount).value_or(0) + 1;
    changes.setInt(preference::kFocusCount, count);
    // The count goes up even when the record now belongs to another interval; only the removal
    // depends on the match.
    if (isStill(changes, startedAt)) removeRecord(changes);
  });
  return count;
}

std::optional<ActiveFocusSession> ActiveFocusStore::reconcile() {
  const Loaded loaded = read();
  if (!loaded.refused.empty()) {
    logger_.warning("Dropped the saved focus interval: " + loaded.refused + "; nothing was recorded");
    clear();
    return std::nullopt;
  }
  if (!loaded.session) return std::nullopt;
  const ActiveFocusSession& session = *loaded.session;
  // The row was written but the program stopped before the record was counted and cleared:
  // settling it again would record the interval twice.
  if (repository_.hasSessionStartedAt(session.startedAt, true)) {
    countCompleted(session.startedAt);
    return std::nullopt;
  }
  // An abandoned row already exists, so the record goes without touching the count.
  if (repository_.hasSessionStartedAt(session.startedAt, false)) {
    clearIfStill(session.startedAt);
    return std::nullopt;
  }
  const TimePoint now = clock_.now();
  if (!session.pausedAt) {
    // Started at 10:00 with 25 minutes and 90 paused seconds, the expected end is 10:26:30: at
    // 10:26:29 the interval goes on, from 10:26:30 it is recorded, stamped with that end and not
    // with the current time.
    if (now < session.expectedEnd()) return session;
    repository_.recordSession(session.expectedEnd(), session.workMinutes, session.flowerId, session.gardenId,
                              session.startedAt);
    countCompleted(session.startedAt);
    return std::nullopt;
  }
  // At 119 seconds into a pause the session is returned still paused; at exactly 120 it is
  // recorded as abandoned. A pause time slightly ahead of the clock gives a negative difference
  // and also goes on.
  if (now - *session.pausedAt < kPauseLimit) return session;
  repository_.recordAbortedSession(session.flowerId, session.gardenId, session.startedAt);
  clearIfStill(session.startedAt);
  return std::nullopt;
}

}  // namespace melliwax
