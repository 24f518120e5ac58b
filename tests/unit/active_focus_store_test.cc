/*
 * Checks that a focus interval survives the program being stopped. The running interval is kept as
 * a record in the preferences; at the next start reconcile() hands it back if it can go on, or
 * settles it as a completed or abandoned row in the database. Row, count and record are separate
 * steps, so many cases stop in between and expect the next start to finish the job without doing
 * anything twice. The start time tells one interval from another when counting and clearing.
 */
#include "services/active_focus_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "focus_fixture.h"
#include "utils/local_day.h"
#include "write_failures.h"

namespace melliwax {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using testing::FocusFixture;

class ActiveFocusStoreTest : public ::testing::Test {
 protected:
  // A session saved `startedAgo` before now (the next start of the program).
  ActiveFocusSession saved(seconds startedAgo, std::int64_t pausedSeconds = 0,
                           std::optional<seconds> pausedAgo = std::nullopt) {
    // Times are taken from the clock of `f`, yet the table tests reconcile in a new FocusFixture.
    // That relies on both clocks standing at the same moment, above all in the cases that end
    // exactly now.
    const TimePoint now = f.clock.now();
    // `pausedSeconds` holds the pauses that are over; one still open is given by `pausedAt` alone.
    ActiveFocusSession session{now - startedAgo, 25, "garden-1", "flower-1", pausedSeconds, std::nullopt};
    if (pausedAgo) session.pausedAt = now - *pausedAgo;
    return session;
  }

  FocusFixture f;
};

TEST_F(ActiveFocusStoreTest, SaveAndLoadKeepTheRecordToTheMillisecond) {
  ActiveFocusSession session = saved(seconds(30), 12, seconds(5));
  f.activeFocus.save(session);
  const auto loaded = f.activeFocus.load();
  ASSERT_TRUE(loaded);
  // Compared in milliseconds, the unit the preferences hold; a finer part of the time point would
  // not survive the save.
  EXPECT_EQ(toEpochMillis(loaded->startedAt), toEpochMillis(session.startedAt));
  EXPECT_EQ(toEpochMillis(*loaded->pausedAt), toEpochMillis(*session.pausedAt));
  EXPECT_EQ(loaded->gardenId, "garden-1");
  EXPECT_EQ(loaded->pausedSeconds, 12);
  EXPECT_EQ(f.preferences.getInt(preference::kActiveFocusStartedAt), toEpochMillis(session.startedAt));

  // A later save without pause, garden and flower removes their keys.
  session.pausedAt.reset();
  session.gardenId.reset();
  session.flowerId.reset();
  f.activeFocus.save(session);
  // The start, the length and the pause total remain. With garden and flower a running interval
  // has five keys, and an open pause adds a sixth.
  EXPECT_EQ(f.savedKeys().size(), 3u);
  f.activeFocus.clear();
  EXPECT_TRUE(f.savedKeys().empty());
  EXPECT_EQ(f.activeFocus.load(), std::nullopt);
}

TEST_F(ActiveFocusStoreTest, MissingFieldsTakeTheirDefaults) {
  // The start alone is enough for a record to exist.
  f.preferences.setInt(preference::kActiveFocusStartedAt, toEpochMillis(f.clock.now()));
  const auto loaded = f.activeFocus.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->workMinutes, 25);
  EXPECT_EQ(loaded->pausedSeconds, 0);
  EXPECT_EQ(loaded->pausedAt, std::nullopt);
  EXPECT_EQ(loaded->gardenId, std::nullopt);
}

TEST_F(ActiveFocusStoreTest, ReconcileSettlesWhatCannotGoOnAndHandsBackTheRest) {
  struct Case {
    const char* name;
    std::optional<ActiveFocusSession> session;
    bool resumed;
    std::int64_t completed;
    std::int64_t abandoned;
  };
  // The end is start + 25 minutes + pauses. Started 20 minutes ago with 60 seconds paused, it lies
  // 6 minutes ahead; started 27 minutes ago, it passed a minute ago. An end that is exactly now
  // counts as passed. For an open pause the limit of 120 seconds decides first, so the last case
  // is abandoned although its end has passed too.
  const std::vector<Case> cases = {
      {"nothing saved", std::nullopt, false, 0, 0},
      {"running, end in the future", saved(minutes(20), 60), true, 0, 0},
      {"running, end passed", saved(minutes(27), 60), false, 1, 0},
      {"running, ends exactly now", saved(minutes(25)), false, 1, 0},
      {"paused 119 seconds ago", saved(minutes(5), 0, seconds(119)), true, 0, 0},
      {"paused 120 seconds ago", saved(minutes(5), 0, seconds(120)), false, 0, 1},
      {"paused long ago, end passed too", saved(minutes(90), 0, minutes(80)), false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    if (c.session) x.activeFocus.save(*c.session);
    const auto result = x.activeFocus.reconcile();
    EXPECT_EQ(result.has_value(), c.resumed);
    EXPECT_EQ(x.completedSessions(), c.completed);
    EXPECT_EQ(x.abandonedSessions(), c.abandoned);
    // A resumed interval keeps its record, so that it can be picked up again if the program stops
    // once more.
    EXPECT_EQ(x.savedKeys().empty(), !c.resumed);
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount).value_or(0), c.completed);
  }
}

TEST_F(ActiveFocusStoreTest, IntervalThatEndedWhileClosedIsRecordedAtItsExpectedEnd) {
  const ActiveFocusSession session = saved(minutes(27), 60);
  f.activeFocus.save(session);
  f.preferences.setInt(preference::kFocusCount, 3);
  EXPECT_EQ(f.activeFocus.reconcile(), std::nullopt);
  const auto rows = f.garden.database.db().rawQuery(
      "SELECT started_at, completed_at, duration_minutes, garden_id, flower_id FROM focus_sessions", {});
  ASSERT_EQ(rows.size(), 1u);
  // 25 minutes plus 60 seconds of pauses put the end 26 minutes after the start, a minute before
  // now. The row carries that moment and not the time of the reconcile.
  EXPECT_EQ(std::get<std::int64_t>(rows[0].at("completed_at")),
            toEpochMillis(session.startedAt + minutes(26)));
  EXPECT_EQ(std::get<std::int64_t>(rows[0].at("started_at")), toEpochMillis(session.startedAt));
  EXPECT_EQ(std::get<std::int64_t>(rows[0].at("duration_minutes")), 25);
  EXPECT_EQ(std::get<std::string>(rows[0].at("flower_id")), "flower-1");
  EXPECT_EQ(f.preferences.getInt(preference::kFocusCount), 4);
}

TEST_F(ActiveFocusStoreTest, ResumedSessionReopensWithTheTimeLeft) {
  f.activeFocus.save(saved(minutes(20), 60));
  const auto session = f.activeFocus.reconcile();
  ASSERT_TRUE(session);
  // The engine gets the start and the pause total, not a remaining time, and works it out itself:
  // 25 + 1 - 20 = 6 minutes.
  FocusSessionInputs inputs;
  inputs.workMinutes = session->workMinutes;
  inputs.resumeStartedAt = session->startedAt;
  inputs.resumePausedSeconds = session->pausedSeconds;
  FocusSessionEngine engine(inputs, f.services());
  // Started 20 minutes ago with one minute of pauses, saved to the millisecond.
  EXPECT_EQ(engine.display(), "06:00");
}

// The program may be killed at any moment of a completion: before the row is written, after
// it, or after the count. Whatever the moment, the next start leaves one row and one count.
TEST_F(ActiveFocusStoreTest, ReconcileCountsACompletedIntervalOnceWhateverTheKillMoment) {
  struct Case {
    const char* name;
    ActiveFocusSession session;
    bool rowWritten;
    bool counted;
  };
  // The fourth case started 5 minutes ago by the clock, so its end seems to lie 20 minutes ahead.
  // The row on record has to win over the clock, or a finished interval would be resumed.
  const std::vector<Case> cases = {
      {"killed before the row, end passed", saved(minutes(27)), false, false},
      {"killed before the row, at the end", saved(minutes(25)), false, false},
      {"killed after the row", saved(minutes(25)), true, false},
      {"killed after the row, clock set back since", saved(minutes(5)), true, false},
      {"killed after the count", saved(minutes(25)), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    x.preferences.setInt(preference::kFocusCount, 6);
    x.activeFocus.save(c.session);
    if (c.rowWritten) {
      x.repository.recordSession(c.session.expectedEnd(), 25, c.session.flowerId, c.session.gardenId,
                                 c.session.startedAt);
    }
    // Counting also removes the matching record, so reconcile() finds nothing in this case and the
    // count stays at 7.
    if (c.counted) x.activeFocus.countCompleted(c.session.startedAt);
    EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
    EXPECT_EQ(x.completedSessions(), 1);
    EXPECT_EQ(x.abandonedSessions(), 0);
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), 7);
    EXPECT_TRUE(x.savedKeys().empty());
  }
}

TEST_F(ActiveFocusStoreTest, AnAbandonedRowOnRecordIsClearedWithoutASecondRowOrACount) {
  // The page recorded the abandon, then the program stopped before the record was cleared.
  for (const ActiveFocusSession& session : {saved(minutes(10)), saved(minutes(10), 0, minutes(5))}) {
    FocusFixture x;
    x.activeFocus.save(session);
    x.repository.recordAbortedSession(session.flowerId, session.gardenId, session.startedAt);
    EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
    EXPECT_EQ(x.completedSessions(), 0);
    EXPECT_EQ(x.abandonedSessions(), 1);
    EXPECT_TRUE(x.savedKeys().empty());
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), std::nullopt);
  }
}

TEST_F(ActiveFocusStoreTest, FailedWritesLeaveTheSessionForTheNextStart) {
  struct Case {
    const char* name;
    bool sessionWriteFails;  // otherwise the preferences write fails
    // The row is written before the count: a refused row leaves nothing behind, a refused count
    // leaves one row.
    std::int64_t rowsAfterFailure;
  };
  for (const Case& c : {Case{"the row is refused", true, 0}, Case{"the count is refused", false, 1}}) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    x.activeFocus.save(saved(minutes(30)));
    {
      // The refusal ends with this block, so the second reconcile() below can write again.
      testing::RefusedCompletionWrite refused(c.sessionWriteFails, x.garden.database, x.directory.path());
      EXPECT_ANY_THROW(x.activeFocus.reconcile());
    }
    EXPECT_EQ(x.savedKeys().size(), 5u);
    EXPECT_EQ(x.completedSessions(), c.rowsAfterFailure);
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), std::nullopt);
    // The second attempt finishes what is missing. Where the row was already there it adds just
    // the count, so both cases end with one of each.
    EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
    EXPECT_EQ(x.completedSessions(), 1);
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), 1);
    EXPECT_TRUE(x.savedKeys().empty());
  }
}

TEST_F(ActiveFocusStoreTest, CountingAndClearingLeaveAnotherIntervalsRecordAlone) {
  const ActiveFocusSession mine = saved(minutes(30));
  const ActiveFocusSession other = saved(minutes(2));
  f.activeFocus.save(other);
  // An interval is counted even when the record belongs to another one, which stays untouched; the
  // new count is returned.
  EXPECT_EQ(f.activeFocus.countCompleted(mine.startedAt), 1);
  f.activeFocus.clearIfStill(mine.startedAt);
  EXPECT_EQ(f.savedKeys().size(), 5u);
  // Here the start matches the record, so counting clears it as well.
  EXPECT_EQ(f.activeFocus.countCompleted(other.startedAt), 2);
  EXPECT_TRUE(f.savedKeys().empty());
}

// A record the app cannot have written (a damaged or hand-edited file) is dropped with a
// warning: nothing is recorded from it and it does not come back.
TEST_F(ActiveFocusStoreTest, RecordsOutsideWhatTheAppWritesAreDroppedWithAWarning) {
  const std::int64_t now = toEpochMillis(f.clock.now());
  constexpr std::int64_t kMinute = 60'000;
  constexpr std::int64_t kDay = 24 * 60 * kMinute;
  struct Case {
    const char* name;
    // Plain milliseconds and not a time point, because some of the cases do not fit into one.
    std::int64_t startedAt;
    std::optional<std::int64_t> workMinutes;
    std::optional<std::int64_t> pausedSeconds;
    std::optional<std::int64_t> pausedAt;
    bool kept;
  };
  // Lengths run from 1 to 60 minutes, and a start may lie up to a day ahead. The pause total of
  // 86'401 is one second more than a day, and 946'684'799'999 is the last millisecond before 2000
  // in UTC. The extreme values must be refused as integers, before the conversion to a time point
  // can overflow.
  const std::vector<Case> cases = {
      {"an ordinary running interval", now - 5 * kMinute, 25, 0, std::nullopt, true},
      {"the shortest length", now - 30'000, 1, 0, std::nullopt, true},
      {"the longest length", now - 30'000, 60, 0, std::nullopt, true},
      {"no length saved (25)", now - 5 * kMinute, std::nullopt, std::nullopt, std::nullopt, true},
      {"started a little ahead of this clock", now + kDay - kMinute, 25, 0, std::nullopt, true},
      {"length zero", now - kMinute, 0, 0, std::nullopt, false},
      {"negative length", now - kMinute, -30, 0, std::nullopt, false},
      {"length above the timer's range", now - kMinute, 61, 0, std::nullopt, false},
      {"huge length", now - kMinute, std::int64_t{1} << 40, 0, std::nullopt, false},
      {"negative pause total", now - kMinute, 25, -1, std::nullopt, false},
      {"absurd pause total", now - kMinute, 25, 86'401, std::nullopt, false},
      {"started more than a day ahead", now + kDay + kMinute, 25, 0, std::nullopt, false},
      {"started in 1970", 0, 25, 0, std::nullopt, false},
      {"started just before 2000", 946'684'799'999, 25, 0, std::nullopt, false},
      {"start that overflows a time point", std::numeric_limits<std::int64_t>::max(), 25, 0, std::nullopt,
       false},
      {"most negative start", std::numeric_limits<std::int64_t>::min(), 25, 0, std::nullopt, false},
      {"paused before it started", now - kMinute, 25, 0, now - 2 * kMinute, false},
      {"paused more than a day ahead", now - kMinute, 25, 0, now + kDay + kMinute, false},
      {"pause that overflows a time point", now - kMinute, 25, 0, std::numeric_limits<std::int64_t>::max(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    // Writes the keys directly, as save() takes a finished session and could not leave out a
    // field.
    x.preferences.change([&](PreferencesStore::Changes& changes) {
      changes.setInt(preference::kActiveFocusStartedAt, c.startedAt);
      if (c.workMinutes) changes.setInt(preference::kActiveFocusWorkMinutes, *c.workMinutes);
      if (c.pausedSeconds) changes.setInt(preference::kActiveFocusPausedSeconds, *c.pausedSeconds);
      if (c.pausedAt) changes.setInt(preference::kActiveFocusPausedAt, *c.pausedAt);
    });
    EXPECT_EQ(x.activeFocus.load().has_value(), c.kept);
    EXPECT_EQ(x.activeFocus.reconcile().has_value(), c.kept);
    // The kept intervals are all still running, so they leave no row either.
    EXPECT_EQ(x.completedSessions() + x.abandonedSessions(), 0);
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), std::nullopt);
    EXPECT_EQ(x.savedKeys().empty(), !c.kept);
    const auto& entries = *x.log.entries;
    if (c.kept) {
      EXPECT_TRUE(entries.empty());
    } else {
      // One warning for load() and reconcile() together: the damaged record must not be reported
      // twice.
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries.front().level, LogLevel::warning);
      EXPECT_THAT(entries.front().text, ::testing::HasSubstr("Dropped the saved focus interval"));
    }
  }
}

}  // namespace
}  // namespace melliwax
