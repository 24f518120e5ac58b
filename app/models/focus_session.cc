#include "models/focus_session.h"

#include "models/record_values.h"

namespace melliwax {

FocusSession FocusSession::fromMap(const Row& row) {
  // Not kept, but a session without a start is not a session.
  requiredInteger(row, "started_at");
  FocusSession session;
  session.id = optionalText(row, "id");
  session.gardenId = optionalText(row, "garden_id");
  session.flowerId = optionalText(row, "flower_id");
  session.completedAt = fromEpochMillis(requiredInteger(row, "completed_at"));
  session.durationMinutes = optionalInteger(row, "duration_minutes").value_or(25);
  return session;
}

}  // namespace melliwax
