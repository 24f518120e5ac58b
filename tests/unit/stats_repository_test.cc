/*
 * Checks the figures StatsRepository computes from saved sessions and flowers: daily totals, peak
 * hour, weekly minutes, streak and weekly report. Each test writes rows through the fixture's
 * repository or straight into its database, then asks for figures by local day or week, many of
 * them around a clock change. Sessions belong to the day they were completed. The streak and the
 * weekly report also depend on the fixture's clock, so it has to be right when they are read. A
 * last test compares the streak with a simpler calculation on random histories.
 */
#include "services/stats_repository.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "garden_fixture.h"
#include "local_zone.h"
#include "services/id_generator.h"
#include "utils/local_time.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;

// Every case runs in a zone with daylight saving; 30 March and 26 October 2025 are the days
// the clocks change in Berlin.
class StatsRepositoryTest : public ::testing::Test, protected testing::GardenFixture {
 protected:
  // The berlin member already exists when this runs, so these local times are Berlin times.
  void SetUp() override {
    clock.setWallTime(localTime(2025, 10, 29, 15, 0));  // a Wednesday
    gardenA = insertGardenRow(owner, true, 0);
    gardenB = insertGardenRow(owner, false, 0);
  }

  // The start is 25 minutes before the end whatever the minutes say. A session completed at 00:00
  // therefore began the day before, which shows that figures go by the completion time. An empty
  // garden stands for gardenA.
  void completed(TimePoint at, std::int64_t minutes = 25, const std::string& garden = {}) {
    repository.recordSession(at, minutes, std::nullopt, garden.empty() ? gardenA : garden, at - 25min);
  }
  // An aborted session takes no time argument, so the clock is moved to set it. The clock stays
  // there: a test that reads clock-based figures afterwards has to set it again.
  void abandoned(TimePoint at) {
    clock.setWallTime(at);
    repository.recordAbortedSession(std::nullopt, gardenA, std::nullopt);
  }

  testing::LocalTimeZone berlin{"Europe/Berlin"};
  std::string gardenA;
  std::string gardenB;
};

TEST_F(StatsRepositoryTest, DayFiguresCountTheLocalCalendarDay) {
  const TimePoint day = localTime(2025, 10, 26, 12);  // 25 hours long
  completed(localTime(2025, 10, 26, 0, 0), 25, gardenA);
  completed(localTime(2025, 10, 26, 2, 30), 30, gardenB);  // the repeated hour
  completed(localTime(2025, 10, 26, 23, 30), 45, gardenB);
  completed(localTime(2025, 10, 27, 0, 0), 50, gardenA);    // next day
  completed(localTime(2025, 10, 25, 23, 59), 10, gardenA);  // day before
  repository.recordSession(localTime(2025, 10, 26, 9), 15, std::nullopt, std::nullopt,
                           localTime(2025, 10, 26, 8));
  abandoned(localTime(2025, 10, 26, 10));
  abandoned(localTime(2025, 10, 27, 10));

  // Three sessions with a garden and one without fall on this day. The one at midnight counts, the
  // one at the next midnight does not, and abandoned ones are left out.
  EXPECT_EQ(stats.totalHoneyDrops(day), 4);
  EXPECT_EQ(stats.totalHoneyDrops(), 6) << "all time";
  EXPECT_EQ(stats.dayFocusMinutes(day), 25 + 30 + 45 + 15);
  EXPECT_EQ(stats.interruptedSessions(day), 1);
  // The session without a garden adds to the minutes but is not a garden visited.
  EXPECT_EQ(stats.gardensVisited(day), 2);
  EXPECT_EQ(stats.dayFocusMinutes(localTime(2025, 10, 20)), 0);

  const auto recent = stats.recentSessions(day);
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(recent.front().durationMinutes, 45) << "newest first";
}

TEST_F(StatsRepositoryTest, FlowersPlantedCountsCreationsOfTheDay) {
  for (const auto& at :
       {localTime(2025, 3, 30, 0, 0), localTime(2025, 3, 30, 23, 59), localTime(2025, 3, 31, 0, 0)}) {
    Flower flower;
    flower.gardenId = gardenA;
    flower.title = "f";
    flower.createdAt = at;
    repository.insertFlower(flower);
  }
  // A window of 24 hours from midnight would reach 01:00 on the 31st and count the third flower
  // too.
  EXPECT_EQ(stats.flowersPlantedOnDay(localTime(2025, 3, 30, 12)), 2);  // 23 hours long
}

TEST_F(StatsRepositoryTest, PeakHourIsTheBusiestLocalHour) {
  const TimePoint day = localTime(2025, 10, 28);
  EXPECT_EQ(stats.peakFocusHour(day), std::nullopt);
  completed(localTime(2025, 10, 28, 9, 10));
  completed(localTime(2025, 10, 28, 14, 5));
  completed(localTime(2025, 10, 28, 14, 55));
  completed(localTime(2025, 10, 29, 9, 0));
  completed(localTime(2025, 10, 29, 9, 30));
  // Hour 14 has two sessions that day against one at hour 9. If the next day's sessions leaked in,
  // hour 9 would have three and win.
  EXPECT_EQ(stats.peakFocusHour(day), 14);
}

TEST_F(StatsRepositoryTest, WeekMinutesLandOnTheirCalendarDaysAcrossTheClockChange) {
  const TimePoint monday = localTime(2025, 10, 20);
  completed(localTime(2025, 10, 20, 0, 0), 10);
  completed(localTime(2025, 10, 26, 0, 30), 20);   // Sunday, before the change
  completed(localTime(2025, 10, 26, 23, 30), 30);  // Sunday, after it: still Sunday
  completed(localTime(2025, 10, 27, 0, 0), 40);    // next Monday: outside
  completed(localTime(2025, 10, 19, 23, 59), 50);  // previous Sunday: outside
  // Index 0 is Monday and index 6 is Sunday, which gets 20 + 30. The week lasts 169 hours, so a
  // fixed 168 would end at 23:00 on Sunday and lose the last 30 minutes.
  EXPECT_EQ(stats.weekFocusMinutes(monday), (std::array<std::int64_t, 7>{10, 0, 0, 0, 0, 0, 50}));
}

TEST_F(StatsRepositoryTest, StreakEndsTodayOrYesterday) {
  struct Case {
    std::vector<TimePoint> sessions;
    std::int64_t streak;
  } cases[] = {
      {{localTime(2025, 10, 29, 8), localTime(2025, 10, 28, 8), localTime(2025, 10, 27, 23, 50)}, 3},
      {{localTime(2025, 10, 28, 8), localTime(2025, 10, 27, 8)}, 2},
      {{localTime(2025, 10, 27, 8)}, 0},
      {{}, 0},
      {{localTime(2025, 10, 29, 8), localTime(2025, 10, 27, 8)}, 1},
      // Across the night the clocks went back.
      {{localTime(2025, 10, 29, 1), localTime(2025, 10, 28, 1), localTime(2025, 10, 27, 1),
        localTime(2025, 10, 26, 2, 30), localTime(2025, 10, 25, 23)},
       5},
  };
  for (const auto& c : cases) {
    // Each case starts without sessions, or the days of the previous case would lengthen its
    // streak.
    database.db().remove("focus_sessions");
    for (const auto& at : c.sessions) completed(at);
    // Today is the 29th, as set in SetUp. With sessions on the 28th and 27th the count starts from
    // yesterday and gives 2; with only the 27th both possible starting days are empty and it gives
    // 0.
    EXPECT_EQ(stats.currentStreak(), c.streak) << c.sessions.size() << " sessions";
  }
}

TEST_F(StatsRepositoryTest, WeekReportCoversMondayToSundayOfNow) {
  clock.setWallTime(localTime(2025, 11, 2, 22, 0));  // a Sunday
  completed(localTime(2025, 10, 27, 0, 0), 25, gardenB);
  completed(localTime(2025, 10, 28, 9, 0), 25, gardenA);
  completed(localTime(2025, 10, 28, 10, 0), 25, gardenA);
  completed(localTime(2025, 10, 29, 9, 0), 25, gardenB);
  completed(localTime(2025, 10, 30, 9, 0), 25, gardenA);
  completed(localTime(2025, 11, 2, 21, 0), 25, gardenB);
  completed(localTime(2025, 11, 3, 0, 0), 99, gardenA);    // next week
  completed(localTime(2025, 10, 26, 23, 0), 40, gardenA);  // previous week
  completed(localTime(2025, 10, 20, 0, 0), 20, gardenA);   // previous week
  abandoned(localTime(2025, 10, 31, 9, 0));
  // A row synced from elsewhere with a fractional time: it counts, but names no day.
  database.db().insert("focus_sessions", {{"id", "synced-fractional-time"},
                                          {"user_id", owner},
                                          {"completed_at", toEpochMillis(localTime(2025, 11, 1, 9, 0)) + 0.5},
                                          {"duration_minutes", std::int64_t{25}},
                                          {"is_completed", std::int64_t{1}}});
  // Recording the abandoned session left the clock at 31 October, so put it back to the Sunday
  // evening the report is meant for.
  clock.setWallTime(localTime(2025, 11, 2, 22, 0));

  const WeeklyReport report = stats.weekReport();
  EXPECT_EQ(report.weekStart, localTime(2025, 10, 27));
  EXPECT_EQ(report.weekEnd(), localTime(2025, 11, 2));
  // Six sessions recorded through the repository plus the synced row make 7, and 7 times 25
  // minutes is 175.
  EXPECT_EQ(report.sessionCount, 7);
  EXPECT_EQ(report.totalMinutes, 175);
  // The days are 27, 28, 29 and 30 October and 2 November. The synced row on 1 November would make
  // six if its fractional time gave a day.
  EXPECT_EQ(report.activeDays, 5);
  EXPECT_EQ(report.previousWeekMinutes, 60);
  // The synced row has no garden, so it does not break the tie. gardenB comes first with its
  // session on Monday.
  EXPECT_EQ(report.topGardenId, gardenB) << "three each: the garden seen first wins";
}

TEST_F(StatsRepositoryTest, EveryFigureBelongsToTheCurrentOwner) {
  completed(localTime(2025, 10, 29, 9));
  // The owner is changed after the session was saved, so the row still belongs to the previous one
  // and must drop out of every figure below.
  owner = "someone-else";
  const TimePoint today = localTime(2025, 10, 29);
  EXPECT_EQ(stats.totalHoneyDrops(), 0);
  EXPECT_EQ(stats.dayFocusMinutes(today), 0);
  EXPECT_EQ(stats.currentStreak(), 0);
  EXPECT_EQ(stats.weekReport().sessionCount, 0);
}

// The streak as it was first computed: every distinct local day of the owner's completed
// sessions, by SQLite's own calendar, walked back from today or yesterday.
std::int64_t streakFromAllDays(AppDb db, const std::string& owner, TimePoint now) {
  std::set<std::string> days;
  for (const Row& row :
       db.rawQuery("SELECT DISTINCT date(completed_at / 1000, 'unixepoch', 'localtime') AS day "
                   "FROM focus_sessions WHERE is_completed = 1 AND user_id = ?",
                   {owner})) {
    // A day that is not text, such as a null from date(), is skipped.
    if (const auto* day = std::get_if<std::string>(&row.at("day"))) days.insert(*day);
  }
  // Must match the text SQLite's date() returns, zeros included, or no day would be found in the
  // set.
  const auto key = [](TimePoint time) {
    const auto local = LocalTime::of(time);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year, local.month, local.day);
    return std::string(text);
  };
  TimePoint cursor = startOfLocalDay(now);
  if (!days.contains(key(cursor))) {
    // A day without a session yet does not end the streak until it is over, so yesterday may also
    // be its last day.
    cursor = addLocalDays(cursor, -1);
    if (!days.contains(key(cursor))) return 0;
  }
  std::int64_t count = 0;
  // Stepping by local days, not by 24 hours, keeps the cursor on midnight across a clock change.
  for (; days.contains(key(cursor)); cursor = addLocalDays(cursor, -1)) ++count;
  return count;
}

TEST_F(StatsRepositoryTest, StreakEqualsTheWalkOverEveryDistinctDayOnRandomHistories) {
  // Histories dense enough for long streaks, around both clock changes of the year, with
  // sessions on the first and last millisecond of days, abandoned ones and another owner's.
  std::mt19937 random(20251026);
  const TimePoint nows[] = {localTime(2025, 10, 27, 0, 30), localTime(2025, 10, 29, 15, 0),
                            localTime(2025, 3, 31, 23, 59), localTime(2025, 4, 2, 8, 0),
                            localTime(2025, 12, 31, 23, 59, 59)};
  std::int64_t longest = 0;
  for (int trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The 120 trials go round the five times, so each gets 24 histories.
    const TimePoint now = nows[trial % std::size(nows)];
    clock.setWallTime(now);
    database.db().remove("focus_sessions");
    const double density = std::uniform_real_distribution<double>(0.5, 1.0)(random);
    database.db().transaction([&](AppTxn& txn) {
      // Day 1 is tomorrow, which puts some sessions after now; they must not disturb a streak that
      // ends today or yesterday. Each day gets at most one session.
      for (int day = -45; day <= 1; ++day) {
        if (std::bernoulli_distribution(density)(random) == false) continue;
        const TimePoint start = addLocalDays(startOfLocalDay(now), day);
        const std::int64_t from = toEpochMillis(start);
        // One millisecond before the next local midnight, so it is the true end of the day on
        // 23-hour and 25-hour days too.
        const std::int64_t to = toEpochMillis(addLocalDays(start, 1)) - 1;
        const std::int64_t picks[] = {from, to,
                                      std::uniform_int_distribution<std::int64_t>(from, to)(random)};
        const std::int64_t at = picks[random() % 3];
        // About one session in five is abandoned and one in seven belongs to someone else. Both
        // leave gaps that a query missing either filter would wrongly fill.
        const bool completed = random() % 5 != 0;
        const bool ours = random() % 7 != 0;
        txn.insert("focus_sessions", {{"id", newUuid()},
                                      {"user_id", ours ? owner : std::string("someone-else")},
                                      {"started_at", at - 25 * 60000},
                                      {"completed_at", at},
                                      {"duration_minutes", std::int64_t{completed ? 25 : 0}},
                                      {"is_completed", std::int64_t{completed ? 1 : 0}}});
      }
    });
    const std::int64_t expected = streakFromAllDays(database.db(), owner, now);
    EXPECT_EQ(stats.currentStreak(), expected);
    longest = std::max(longest, expected);
  }
  // Guards the comparison itself: if nearly every history gave a streak of 0 or 1, agreement would
  // prove little.
  EXPECT_GE(longest, 5) << "the histories should hold real streaks";
}

}  // namespace
}  // namespace melliwax
