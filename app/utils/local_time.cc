/*
 * Breaks an instant into local calendar fields and prints them with six fractional digits.
 */
#include "utils/local_time.h"

#include <cstdio>
#include <ctime>

namespace melliwax {

LocalTime LocalTime::of(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Flooring keeps the microseconds within 0..999999 before 1970 as well: -0.25 s gives second -1
  // and 750000.
  const auto seconds = floor<std::chrono::seconds>(time);
  const std::time_t whole = system_clock::to_time_t(seconds);
  std::tm parts{};
  localtime_r(&whole, &parts);
  // std::tm counts years from 1900 and months from 0.
  return {parts.tm_year + 1900,
          parts.tm_mon + 1,
          parts.tm_mday,
          parts.tm_hour,
          parts.tm_min,
          parts.tm_sec,
          static_cast<int>(duration_cast<microseconds>(time - seconds).count())};
}

std::string LocalTime::iso8601() const {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", year, month, day, hour, minute,
                second, microsecond);
  return text;
}

}  // namespace melliwax
