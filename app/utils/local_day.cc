/*
 * Converts instants to and from epoch milliseconds and does calendar-day arithmetic through the C
 * library's local time.
 */
#include "utils/local_day.h"

#include <ctime>

namespace melliwax {

namespace {

std::tm localParts(TimePoint time) {
  // Floored first, so half a second before the epoch belongs to second -1, not 0.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::int64_t toEpochMillis(TimePoint time) {
  return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

TimePoint fromEpochMillis(std::int64_t millis) { return TimePoint(std::chrono::milliseconds(millis)); }

TimePoint startOfLocalDay(TimePoint time) { return addLocalDays(time, 0); }

TimePoint addLocalDays(TimePoint time, int days) {
  std::tm parts = localParts(time);
  // The day may run past the month's end, as mktime() normalises it: 31 January plus 1 becomes day
  // 32, which is 1 February.
  parts.tm_mday += days;
  parts.tm_hour = 0;
  parts.tm_min = 0;
  parts.tm_sec = 0;
  // Let the C library find whether summer time applies at that midnight.
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

bool isSameLocalDay(TimePoint a, TimePoint b) {
  const std::tm first = localParts(a);
  const std::tm second = localParts(b);
  // The day of the year repeats annually, so the year must match too.
  return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

}  // namespace melliwax
