#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/flower.h"
#include "models/focus_session.h"
#include "models/garden.h"
#include "services/garden_repository.h"
#include "services/stats_repository.h"

namespace melliwax {

// Everything the storage page shows for one day and its week, read in one go.
struct StorageSnapshot {
  std::int64_t totalHoneyDrops = 0;
  std::int64_t gardensVisited = 0;
  std::optional<int> peakFocusHour;
  std::vector<FocusSession> recentSessions;   // newest first, at most 10
  std::array<std::int64_t, 7> weekMinutes{};  // Monday first
  std::vector<Garden> gardens;
  std::vector<Flower> flowers;
  std::int64_t dayFocusMinutes = 0;
  std::int64_t flowersPlanted = 0;
  std::int64_t interruptedSessions = 0;

  // The queries one after another; the first that fails ends the read with its error.
  static StorageSnapshot read(StatsRepository& stats, GardenRepository& gardens, TimePoint day,
                              TimePoint weekStart);
};

}  // namespace melliwax
