#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_row.h"
#include "utils/local_day.h"

namespace melliwax {

// One finished focus interval, as read back from the database (sessions are written by the
// garden repository from their parts).
struct FocusSession {
  std::optional<std::string> id{};
  std::optional<std::string> gardenId{};
  std::optional<std::string> flowerId{};
  TimePoint completedAt{};
  std::int64_t durationMinutes = 25;

  // Throws RecordError when `completed_at` or `started_at` is not an integer.
  static FocusSession fromMap(const Row& row);

  bool operator==(const FocusSession& other) const = default;
};

}  // namespace melliwax
