#pragma once

#include <chrono>
#include <string>

namespace melliwax {

// A point in time broken down in the system's local time zone.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;

  static LocalTime of(std::chrono::system_clock::time_point time);

  // ISO 8601 without a zone designator, e.g. 2025-03-08T21:05:09.042137.
  std::string iso8601() const;
};

}  // namespace melliwax
