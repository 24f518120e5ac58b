#pragma once

#include <chrono>
#include <cstdint>

namespace melliwax {

using TimePoint = std::chrono::system_clock::time_point;

// Milliseconds since the Unix epoch, as the database stores instants (truncated toward
// negative infinity), and back.
std::int64_t toEpochMillis(TimePoint time);
TimePoint fromEpochMillis(std::int64_t millis);

// Calendar days in the system's local time zone (TZ), correct across daylight-saving
// changes: a day may last 23 or 25 hours.

// Local midnight starting the day that holds `time`.
TimePoint startOfLocalDay(TimePoint time);
// Local midnight starting the calendar day `days` after the day that holds `time`.
TimePoint addLocalDays(TimePoint time, int days);
bool isSameLocalDay(TimePoint a, TimePoint b);

}  // namespace melliwax
