#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/focus_session.h"
#include "models/weekly_report.h"
#include "services/app_db.h"
#include "utils/clock.h"

namespace melliwax {

// Read-only figures of the statistics screens: drops of honey (completed sessions), minutes,
// spilled sessions, gardens visited, peak hour, recent harvests, the week's minutes per day,
// the streak and the weekly report. Days and weeks are local calendar days; weeks start on
// Monday. Every query is limited to the current owner.
class StatsRepository {
 public:
  using DbProvider = std::function<AppDb()>;
  using OwnerProvider = std::function<std::string()>;

  static StatsRepository& instance();
  StatsRepository(DbProvider db, OwnerProvider owner, const Clock& clock);

  // Completed sessions of the day holding `date`, or of all time without a date.
  std::int64_t totalHoneyDrops(std::optional<TimePoint> date = std::nullopt);
  std::int64_t interruptedSessions(TimePoint date);
  std::int64_t gardensVisited(TimePoint date);
  std::int64_t dayFocusMinutes(TimePoint date);
  std::int64_t flowersPlantedOnDay(TimePoint date);
  // The local hour (0..23) with the most completed sessions that day, or none.
  std::optional<int> peakFocusHour(TimePoint date);
  // Up to 10 completed sessions of the day, newest first.
  std::vector<FocusSession> recentSessions(TimePoint date);
  // Completed minutes of the seven days starting at the day holding `weekStart`.
  std::array<std::int64_t, 7> weekFocusMinutes(TimePoint weekStart);
  // Consecutive days with a completed session, ending today (or yesterday).
  std::int64_t currentStreak();
  WeeklyReport weekReport();

 private:
  struct DayFilter {
    std::string sql;
    SqlArgs args;
  };
  static DayFilter completedAtFilter(std::optional<TimePoint> date);
  std::int64_t countWithFilter(const std::string& sql, std::optional<TimePoint> date);
  std::int64_t countInDay(const std::string& sql, TimePoint date);
  // The first day, counting back from day `from` (0 is today), without a completed session.
  static int firstDayWithoutSession(AppDb& db, const std::string& owner, TimePoint today, int from);

  DbProvider db_;
  OwnerProvider owner_;
  const Clock& clock_;
};

}  // namespace melliwax
