#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/db_row.h"
#include "utils/local_day.h"

namespace melliwax {

// A flower (a task) of a garden, with its estimate of focus sessions.
struct Flower {
  std::optional<std::string> id{};  // none until inserted
  std::string userId;
  std::string gardenId;
  std::string title;
  std::int64_t estimatedPomodoros = 1;
  std::int64_t completedPomodoros = 0;
  bool isCompleted = false;
  std::optional<TimePoint> scheduledDate{};  // an instant within the planned local day
  std::int64_t sortOrder = 0;
  std::optional<TimePoint> createdAt{};

  // Throws RecordError when the garden id or title is null or a column holds the wrong kind.
  static Flower fromMap(const Row& row);
  // Values for insert or update; `created_at` is `now` when the flower has no creation time.
  ValueMap toMap(TimePoint now = std::chrono::system_clock::now()) const;

  // Whether the flower is planned for the local calendar day of `now`.
  bool isScheduledToday(TimePoint now = std::chrono::system_clock::now()) const;

  bool operator==(const Flower& other) const = default;
};

}  // namespace melliwax
