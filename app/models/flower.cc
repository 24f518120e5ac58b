/*
 * Maps a flower to and from its database row and tells whether it is planned for a given day. Both
 * directions spell the column names out, so a renamed column must change in fromMap and toMap
 * together.
 */
#include "models/flower.h"

#include "models/record_values.h"

namespace melliwax {

Flower Flower::fromMap(const Row& row) {
  Flower flower;
  flower.id = optionalText(row, "id");
  flower.userId = optionalText(row, "user_id").value_or("");
  flower.gardenId = requiredText(row, "garden_id");
  flower.title = requiredText(row, "title");
  flower.estimatedPomodoros = optionalInteger(row, "estimated_pomodoros").value_or(1);
  flower.completedPomodoros = optionalInteger(row, "completed_pomodoros").value_or(0);
  flower.isCompleted = flag(row, "is_completed");
  flower.scheduledDate = optionalTime(row, "scheduled_date");
  flower.sortOrder = optionalInteger(row, "sort_order").value_or(0);
  flower.createdAt = optionalTime(row, "created_at");
  return flower;
}

ValueMap Flower::toMap(TimePoint now) const {
  ValueMap values;
  // Without an id the column is left out of the values rather than set to null.
  if (id) values.set("id", *id);
  values.set("user_id", userId);
  values.set("garden_id", gardenId);
  values.set("title", title);
  values.set("estimated_pomodoros", estimatedPomodoros);
  values.set("completed_pomodoros", completedPomodoros);
  values.set("is_completed", static_cast<std::int64_t>(isCompleted ? 1 : 0));
  values.set("scheduled_date", optionalValue(scheduledDate));
  values.set("sort_order", sortOrder);
  values.set("created_at", toEpochMillis(createdAt.value_or(now)));
  return values;
}

// Without a scheduled date the && stops before the dereference, so an unplanned flower gives
// false.
bool Flower::isScheduledToday(TimePoint now) const {
  return scheduledDate && isSameLocalDay(*scheduledDate, now);
}

}  // namespace melliwax
