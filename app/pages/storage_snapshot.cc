/*
 * Gathers the page's figures from the two repositories into one value, which the caller receives
 * only once every query has succeeded.
 */
#include "pages/storage_snapshot.h"

namespace melliwax {

StorageSnapshot StorageSnapshot::read(StatsRepository& stats, GardenRepository& gardens, TimePoint day,
                                      TimePoint weekStart) {
  StorageSnapshot snapshot;
  snapshot.totalHoneyDrops = stats.totalHoneyDrops(day);
  snapshot.gardensVisited = stats.gardensVisited(day);
  snapshot.peakFocusHour = stats.peakFocusHour(day);
  snapshot.recentSessions = stats.recentSessions(day);
  // Takes the week's start, unlike the daily figures around it.
  snapshot.weekMinutes = stats.weekFocusMinutes(weekStart);
  // Read whole, so that the page can turn session ids into names.
  snapshot.gardens = gardens.getAllGardens();
  snapshot.flowers = gardens.getAllFlowers();
  snapshot.dayFocusMinutes = stats.dayFocusMinutes(day);
  snapshot.flowersPlanted = stats.flowersPlantedOnDay(day);
  snapshot.interruptedSessions = stats.interruptedSessions(day);
  return snapshot;
}

}  // namespace melliwax
