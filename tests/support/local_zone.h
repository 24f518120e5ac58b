#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace melliwax::testing {

// Switches the process's local time zone (TZ) for as long as it lives.
class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* zone);
  ~LocalTimeZone();

 private:
  ScopedEnv env_;
};

// The instant of a local wall-clock time in the current zone (the earlier one when the time
// occurs twice).
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour = 0, int minute = 0,
                                                int second = 0);

}  // namespace melliwax::testing
