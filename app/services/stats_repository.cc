/*
 * Computes focus statistics for the current owner by querying the sessions and flowers tables.
 * Local days and weeks are first turned into half-open ranges of epoch milliseconds, which the SQL
 * compares with the stored times. Single figures come straight from SQL, while the week's minutes
 * and the weekly report are gathered row by row. The database and owner are asked for again on
 * every public call, so no result is kept between calls. Argument order must follow the
 * placeholders: mostly owner first, then the range, but owner last in the streak query.
 */
#include "services/stats_repository.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "models/record_values.h"
#include "services/app_database.h"
#include "services/user_store.h"
#include "utils/local_time.h"

namespace melliwax {

namespace {

// Year-month-day of the local date holding `time`, as SQLite's date() writes it.
std::string dayKey(TimePoint time) {
  const auto local = LocalTime::of(time);
  // A date such as 2024-03-09 takes 11 bytes with its terminator; snprintf would cut a longer one
  // rather than overrun.
  char key[16];
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", local.year, local.month, local.day);
  return key;
}

// Whole calendar days from the local date of `from` to that of `to`.
int calendarDaysBetween(TimePoint from, TimePoint to) {
  // Subtracts calendar dates instead of elapsed time, so 23:00 to 01:00 the next day counts as 1
  // although two hours passed, and a 23- or 25-hour day still counts as one.
  const auto civil = [](TimePoint time) {
    const auto local = LocalTime::of(time);
    return std::chrono::sys_days(std::chrono::year(local.year) / local.month / local.day);
  };
  return static_cast<int>((civil(to) - civil(from)).count());
}

TimePoint mondayOf(TimePoint time) {
  const auto local = LocalTime::of(time);
  const std::chrono::weekday weekday{
      std::chrono::sys_days(std::chrono::year(local.year) / local.month / local.day)};
  // iso_encoding runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days, a Sunday 6,
  // and a Monday stays.
  return addLocalDays(startOfLocalDay(time), -static_cast<int>(weekday.iso_encoding() - 1));
}

}  // namespace

StatsRepository& StatsRepository::instance() {
  // Passes functions rather than values, so a later change of user takes effect at the next query.
  static StatsRepository repository([] { return AppDatabase::instance().db(); },
                                    [] { return UserStore::instance().userId(); }, Clock::system());
  return repository;
}

StatsRepository::StatsRepository(DbProvider db, OwnerProvider owner, const Clock& clock)
    : db_(std::move(db)), owner_(std::move(owner)), clock_(clock) {}

// No date gives empty text and no arguments, so the query covers the whole history. The end is the
// next local midnight and is excluded, so a session at exactly midnight belongs to the new day
// only.
StatsRepository::DayFilter StatsRepository::completedAtFilter(std::optional<TimePoint> date) {
  if (!date) return {};
  const TimePoint start = startOfLocalDay(*date);
  return {" AND completed_at >= ? AND completed_at < ?",
          {toEpochMillis(start), toEpochMillis(addLocalDays(start, 1))}};
}

// The filter is appended as text, so `sql` must end inside its WHERE clause and have the owner as
// its one placeholder.
std::int64_t StatsRepository::countWithFilter(const std::string& sql, std::optional<TimePoint> date) {
  auto filter = completedAtFilter(date);
  SqlArgs args{owner_()};
  args.insert(args.end(), filter.args.begin(), filter.args.end());
  return firstIntValue(db_().rawQuery(sql + filter.sql, args)).value_or(0);
}

// Unlike countWithFilter, expects `sql` to hold its own three placeholders, in the order owner,
// day start, day end.
std::int64_t StatsRepository::countInDay(const std::string& sql, TimePoint date) {
  const TimePoint start = startOfLocalDay(date);
  return firstIntValue(
             db_().rawQuery(sql, {owner_(), toEpochMillis(start), toEpochMillis(addLocalDays(start, 1))}))
      .value_or(0);
}

std::int64_t StatsRepository::totalHoneyDrops(std::optional<TimePoint> date) {
  return countWithFilter("SELECT COUNT(*) FROM focus_sessions WHERE is_completed = 1 AND user_id = ?", date);
}

// Filters on completed_at for interrupted sessions too, so one without that time is not counted.
std::int64_t StatsRepository::interruptedSessions(TimePoint date) {
  return countWithFilter("SELECT COUNT(*) FROM focus_sessions WHERE is_completed = 0 AND user_id = ?", date);
}

// A garden with three completed sessions that day counts once.
std::int64_t StatsRepository::gardensVisited(TimePoint date) {
  return countWithFilter(
      "SELECT COUNT(DISTINCT garden_id) FROM focus_sessions WHERE garden_id IS NOT NULL AND is_completed = 1 "
      "AND "
      "user_id = ?",
      date);
}

// SQL's SUM over no rows is NULL, not 0; the fallback in countInDay stands for a day without
// sessions.
std::int64_t StatsRepository::dayFocusMinutes(TimePoint date) {
  return countInDay(
      "SELECT SUM(duration_minutes) FROM focus_sessions WHERE is_completed = 1 AND user_id = ? AND "
      "completed_at >= ? "
      "AND completed_at < ?",
      date);
}

std::int64_t StatsRepository::flowersPlantedOnDay(TimePoint date) {
  return countInDay("SELECT COUNT(*) FROM flowers WHERE user_id = ? AND created_at >= ? AND created_at < ?",
                    date);
}

// Milliseconds are divided by 1000 because 'unixepoch' takes seconds. The hour is that of
// completion: a session from 9:40 to 10:05 counts for 10. Hours with equal counts have no defined
// winner.
std::optional<int> StatsRepository::peakFocusHour(TimePoint date) {
  auto filter = completedAtFilter(date);
  SqlArgs args{owner_()};
  args.insert(args.end(), filter.args.begin(), filter.args.end());
  const std::string sql =
      "SELECT CAST(\n"
      "strftime('%H', completed_at / 1000, 'unixepoch', 'localtime')\n"
      "AS INTEGER\n"
      ") AS hour\n"
      "FROM focus_sessions\n"
      "WHERE is_completed = 1 AND user_id = ?\n" +
      filter.sql +
      "\n"
      "GROUP BY hour\n"
      "ORDER BY COUNT(*) DESC\n"
      "LIMIT 1";
  const auto rows = db_().rawQuery(sql, args);
  // GROUP BY yields no row at all when there are no sessions, so none is returned rather than hour
  // 0.
  if (rows.empty()) return std::nullopt;
  const auto hour = optionalInteger(rows.front(), "hour");
  if (!hour) return std::nullopt;
  return static_cast<int>(*hour);
}

std::vector<FocusSession> StatsRepository::recentSessions(TimePoint date) {
  auto filter = completedAtFilter(date);
  SqlArgs args{owner_()};
  args.insert(args.end(), filter.args.begin(), filter.args.end());
  std::vector<FocusSession> sessions;
  db_().queryEach("focus_sessions",
                  {.where = "is_completed = 1 AND user_id = ?" + filter.sql,
                   .whereArgs = args,
                   .orderBy = "completed_at DESC",
                   .limit = 10},
                  [&sessions](const Row& row) { sessions.push_back(FocusSession::fromMap(row)); });
  return sessions;
}

// Slot 0 is the local day holding `weekStart`, whichever weekday that is; days without sessions
// stay 0.
std::array<std::int64_t, 7> StatsRepository::weekFocusMinutes(TimePoint weekStart) {
  const TimePoint start = startOfLocalDay(weekStart);
  const TimePoint end = addLocalDays(start, 7);
  std::array<std::int64_t, 7> minutes{};
  db_().queryEach("focus_sessions",
                  {.columns = {"completed_at", "duration_minutes"},
                   .where = "is_completed = 1 AND user_id = ? AND completed_at >= ? AND completed_at < ?",
                   .whereArgs = {owner_(), toEpochMillis(start), toEpochMillis(end)}},
                  [&](const Row& row) {
                    const auto completedAt = optionalTime(row, "completed_at");
                    if (!completedAt) return;
                    const int index = calendarDaysBetween(start, *completedAt);
                    // Keeps the array access in bounds, whatever the date conversion gives.
                    if (index < 0 || index > 6) return;
                    minutes[index] += optionalInteger(row, "duration_minutes").value_or(0);
                  });
  return minutes;
}

// With sessions today and yesterday but not the day before, the first empty day is 2 and so is the
// streak. With none today but some on days 1 and 2, the second search starts at 1 and finds day 3,
// giving 2. With neither today nor yesterday it finds 1, giving 0.
std::int64_t StatsRepository::currentStreak() {
  auto db = db_();
  const std::string owner = owner_();
  const TimePoint today = startOfLocalDay(clock_.now());
  // Day 0 is today, day 1 yesterday and so on; a streak survives until the end of the day
  // after its last session.
  const int gap = firstDayWithoutSession(db, owner, today, 0);
  if (gap > 0) return gap;
  return firstDayWithoutSession(db, owner, today, 1) - 1;
}

int StatsRepository::firstDayWithoutSession(AppDb& db, const std::string& owner, TimePoint today, int from) {
  // Days are asked about in blocks, one statement each: per day one look into the index for a
  // completed session within it, so a streak costs a lookup per day of it however long the
  // history behind it is, and not one conversion to a local date per session.
  constexpr int kBlock = 64;
  // Built once, since the block size is fixed. The day numbers are literals, and each day brings
  // two placeholders, its start and its end.
  static const std::string sql = [] {
    std::string text = "WITH days(i, day_start, day_end) AS (VALUES ";
    for (int i = 0; i < kBlock; ++i) text += (i ? ", (" : "(") + std::to_string(i) + ", ?, ?)";
    return text +
           ") SELECT MIN(i) FROM days WHERE NOT EXISTS (SELECT 1 FROM focus_sessions "
           "WHERE is_completed = 1 AND user_id = ? AND completed_at >= days.day_start AND completed_at < "
           "days.day_end)";
  }();
  // MIN over no rows is NULL, which means the whole block has sessions and the next one is tried.
  // For a 70-day streak searched from 0, the first block finds nothing and the second, with first
  // = 64, finds 6, giving 70.
  for (int first = from;; first += kBlock) {
    SqlArgs args;
    args.reserve(2 * kBlock + 1);
    // The end of day `first` is the midnight after it: tomorrow's for 0, today's for 1.
    TimePoint end = addLocalDays(today, 1 - first);
    for (int i = 0; i < kBlock; ++i) {
      const TimePoint start = addLocalDays(end, -1);
      args.emplace_back(toEpochMillis(start));
      args.emplace_back(toEpochMillis(end));
      // Walking back, the start of one day is the end of the day before it, so the ranges neither
      // overlap nor leave a gap.
      end = start;
    }
    // Goes last because its placeholder follows the 128 day bounds in the statement.
    args.emplace_back(owner);
    // Before the first session every day is without one, so the walk always ends.
    if (const auto found = firstIntValue(db.rawQuery(sql, args))) return first + static_cast<int>(*found);
  }
}

WeeklyReport StatsRepository::weekReport() {
  // Read once, so both weeks are reported for the same user.
  const std::string owner = owner_();
  const TimePoint weekStart = mondayOf(clock_.now());
  const TimePoint weekEnd = addLocalDays(weekStart, 7);
  const TimePoint previousStart = addLocalDays(weekStart, -7);
  auto db = db_();

  WeeklyReport report{.weekStart = weekStart};
  std::set<std::string> days;
  std::vector<std::pair<std::string, std::int64_t>> gardenCounts;  // in order of first appearance
  db.queryEach("focus_sessions",
               {.columns = {"completed_at", "duration_minutes", "garden_id"},
                .where = "is_completed = 1 AND user_id = ? AND completed_at >= ? AND completed_at < ?",
                .whereArgs = {owner, toEpochMillis(weekStart), toEpochMillis(weekEnd)}},
               [&](const Row& row) {
                 // Counted before the time and garden are looked at, because the checks below may
                 // leave early.
                 ++report.sessionCount;
                 report.totalMinutes += optionalInteger(row, "duration_minutes").value_or(0);
                 // Only an integer time names a day; a row synced with another kind still counts.
                 const SqlValue* completedAt = row.find("completed_at");
                 if (completedAt != nullptr && std::holds_alternative<std::int64_t>(*completedAt))
                   days.insert(dayKey(fromEpochMillis(std::get<std::int64_t>(*completedAt))));
                 const SqlValue* garden = row.find("garden_id");
                 if (garden == nullptr || !std::holds_alternative<std::string>(*garden)) return;
                 const std::string& gardenId = std::get<std::string>(*garden);
                 if (gardenId.empty()) return;
                 auto counted =
                     std::find_if(gardenCounts.begin(), gardenCounts.end(),
                                  [&gardenId](const auto& entry) { return entry.first == gardenId; });
                 if (counted == gardenCounts.end()) {
                   gardenCounts.emplace_back(gardenId, 1);
                 } else {
                   ++counted->second;
                 }
               });
  std::int64_t best = 0;
  for (const auto& [gardenId, count] : gardenCounts) {
    // The strict comparison lets the garden met first win a tie: with 2 sessions each, the earlier
    // entry stays. With no gardens the field keeps its default.
    if (count > best) {
      best = count;
      report.topGardenId = gardenId;
    }
  }
  // The set holds distinct dates, so three sessions over two dates give 2.
  report.activeDays = static_cast<std::int64_t>(days.size());
  // This range ends where the current week starts, so a session at Monday's midnight is not
  // counted in both.
  report.previousWeekMinutes =
      firstIntValue(
          db.rawQuery(
              "SELECT COALESCE(SUM(duration_minutes), 0) FROM focus_sessions WHERE is_completed = 1 AND "
              "user_id = ? AND completed_at >= ? AND completed_at < ?",
              {owner, toEpochMillis(previousStart), toEpochMillis(weekStart)}))
          .value_or(0);
  return report;
}

}  // namespace melliwax
