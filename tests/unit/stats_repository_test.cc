#include "services/stats_repository.h"

#include <gtest/gtest.h>

#include "garden_fixture.h"
#include "local_zone.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;

// Every case runs in a zone with daylight saving; 30 March and 26 October 2025 are the days
// the clocks change in Berlin.
class StatsRepositoryTest : public ::testing::Test, protected testing::GardenFixture {
 protected:
  void SetUp() override {
    clock.setWallTime(localTime(2025, 10, 29, 15, 0));  // a Wednesday
    gardenA = insertGardenRow(owner, true, 0);
    gardenB = insertGardenRow(owner, false, 0);
  }

  void completed(TimePoint at, std::int64_t minutes = 25, const std::string& garden = {}) {
    repository.recordSession(at, minutes, std::nullopt, garden.empty() ? gardenA : garden, at - 25min);
  }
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

  EXPECT_EQ(stats.totalHoneyDrops(day), 4);
  EXPECT_EQ(stats.totalHoneyDrops(), 6) << "all time";
  EXPECT_EQ(stats.dayFocusMinutes(day), 25 + 30 + 45 + 15);
  EXPECT_EQ(stats.interruptedSessions(day), 1);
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
  EXPECT_EQ(stats.peakFocusHour(day), 14);
}

TEST_F(StatsRepositoryTest, WeekMinutesLandOnTheirCalendarDaysAcrossTheClockChange) {
  const TimePoint monday = localTime(2025, 10, 20);
  completed(localTime(2025, 10, 20, 0, 0), 10);
  completed(localTime(2025, 10, 26, 0, 30), 20);   // Sunday, before the change
  completed(localTime(2025, 10, 26, 23, 30), 30);  // Sunday, after it: still Sunday
  completed(localTime(2025, 10, 27, 0, 0), 40);    // next Monday: outside
  completed(localTime(2025, 10, 19, 23, 59), 50);  // previous Sunday: outside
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
    database.db().remove("focus_sessions");
    for (const auto& at : c.sessions) completed(at);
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
  clock.setWallTime(localTime(2025, 11, 2, 22, 0));

  const WeeklyReport report = stats.weekReport();
  EXPECT_EQ(report.weekStart, localTime(2025, 10, 27));
  EXPECT_EQ(report.weekEnd(), localTime(2025, 11, 2));
  EXPECT_EQ(report.sessionCount, 7);
  EXPECT_EQ(report.totalMinutes, 175);
  EXPECT_EQ(report.activeDays, 5);
  EXPECT_EQ(report.previousWeekMinutes, 60);
  EXPECT_EQ(report.topGardenId, gardenB) << "three each: the garden seen first wins";
}

TEST_F(StatsRepositoryTest, EveryFigureBelongsToTheCurrentOwner) {
  completed(localTime(2025, 10, 29, 9));
  owner = "someone-else";
  const TimePoint today = localTime(2025, 10, 29);
  EXPECT_EQ(stats.totalHoneyDrops(), 0);
  EXPECT_EQ(stats.dayFocusMinutes(today), 0);
  EXPECT_EQ(stats.currentStreak(), 0);
  EXPECT_EQ(stats.weekReport().sessionCount, 0);
}

}  // namespace
}  // namespace melliwax
