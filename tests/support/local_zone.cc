/*
 * Sets the process's time zone and turns local calendar times into instants.
 */
#include "local_zone.h"

#include <ctime>

namespace melliwax::testing {

LocalTimeZone::LocalTimeZone(const char* zone) : env_("TZ", std::string(zone)) { tzset(); }

LocalTimeZone::~LocalTimeZone() { tzset(); }

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  std::tm parts{};
  // The C library counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Lets mktime decide whether daylight saving applies.
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

}  // namespace melliwax::testing
