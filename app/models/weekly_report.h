#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "utils/local_day.h"

namespace melliwax {

// The figures of one Monday-to-Sunday week (computed, never stored).
struct WeeklyReport {
  TimePoint weekStart{};  // Monday 00:00 local
  std::int64_t sessionCount = 0;
  std::int64_t totalMinutes = 0;
  std::int64_t activeDays = 0;
  std::int64_t previousWeekMinutes = 0;
  std::optional<std::string> topGardenId{};

  // Local midnight starting the Sunday of the week.
  TimePoint weekEnd() const { return addLocalDays(weekStart, 6); }

  bool operator==(const WeeklyReport& other) const = default;
};

}  // namespace melliwax
