#include "services/active_focus_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "focus_fixture.h"
#include "utils/local_day.h"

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
    const TimePoint now = f.clock.now();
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
  EXPECT_EQ(f.savedKeys().size(), 3u);
  f.activeFocus.clear();
  EXPECT_TRUE(f.savedKeys().empty());
  EXPECT_EQ(f.activeFocus.load(), std::nullopt);
}

TEST_F(ActiveFocusStoreTest, MissingFieldsTakeTheirDefaults) {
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
  FocusSessionInputs inputs;
  inputs.workMinutes = session->workMinutes;
  inputs.resumeStartedAt = session->startedAt;
  inputs.resumePausedSeconds = session->pausedSeconds;
  FocusSessionEngine engine(inputs, f.services());
  // Started 20 minutes ago with one minute of pauses, saved to the millisecond.
  EXPECT_EQ(engine.display(), "06:00");
}

TEST_F(ActiveFocusStoreTest, ASessionAlreadyOnRecordIsClearedWithoutASecondRow) {
  // The page recorded the interval, then clearing the saved record failed.
  struct Case {
    const char* name;
    ActiveFocusSession session;
    std::function<void(FocusFixture&, const ActiveFocusSession&)> recorded;
    std::int64_t completed;
    std::int64_t abandoned;
  };
  const std::vector<Case> cases = {
      {"completed, end passed", saved(minutes(27)),
       [](FocusFixture& x, const ActiveFocusSession& s) {
         x.repository.recordSession(s.expectedEnd(), 25, s.flowerId, s.gardenId, s.startedAt);
       },
       1, 0},
      {"left while running, end still ahead", saved(minutes(10)),
       [](FocusFixture& x, const ActiveFocusSession& s) {
         x.repository.recordAbortedSession(s.flowerId, s.gardenId, s.startedAt);
       },
       0, 1},
      {"paused past the limit", saved(minutes(10), 0, minutes(5)),
       [](FocusFixture& x, const ActiveFocusSession& s) {
         x.repository.recordAbortedSession(s.flowerId, s.gardenId, s.startedAt);
       },
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    x.activeFocus.save(c.session);
    c.recorded(x, c.session);
    EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
    EXPECT_EQ(x.completedSessions(), c.completed);
    EXPECT_EQ(x.abandonedSessions(), c.abandoned);
    EXPECT_TRUE(x.savedKeys().empty());
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount).value_or(0), 0) << "counted when it was recorded";
  }
}

TEST_F(ActiveFocusStoreTest, FailedRecordingLeavesTheSessionForTheNextStart) {
  f.activeFocus.save(saved(minutes(30)));
  f.failDatabase = true;
  EXPECT_THROW(f.activeFocus.reconcile(), std::runtime_error);
  EXPECT_FALSE(f.savedKeys().empty());
  f.failDatabase = false;
  EXPECT_EQ(f.activeFocus.reconcile(), std::nullopt);
  EXPECT_EQ(f.completedSessions(), 1);
}

}  // namespace
}  // namespace melliwax
