#include "services/powersync/schema.h"

namespace melliwax {

const sync::Schema& melliwaxSchema() {
  using sync::ColumnType;
  static const sync::Schema schema{{
      {"gardens",
       {{"user_id", ColumnType::text},
        {"name", ColumnType::text},
        {"accent_color", ColumnType::integer},
        {"icon_key", ColumnType::text},
        {"icon_color", ColumnType::integer},
        {"icon_background", ColumnType::integer},
        {"sessions", ColumnType::integer},
        {"nectar_minutes", ColumnType::integer},
        {"flowers", ColumnType::integer},
        {"created_at", ColumnType::integer},
        {"is_default", ColumnType::integer},
        {"sort_order", ColumnType::integer}},
       {{"user", {"user_id"}}}},
      {"flowers",
       {{"user_id", ColumnType::text},
        {"garden_id", ColumnType::text},
        {"title", ColumnType::text},
        {"estimated_pomodoros", ColumnType::integer},
        {"completed_pomodoros", ColumnType::integer},
        {"is_completed", ColumnType::integer},
        {"scheduled_date", ColumnType::integer},
        {"sort_order", ColumnType::integer},
        {"created_at", ColumnType::integer}},
       {{"user", {"user_id"}},
        {"garden", {"garden_id"}},
        // Local only: serves the owner's flower lists in their order without a sort.
        {"user_order", {"user_id", "sort_order", "created_at"}},
        // Local only: counting the flowers planted on a day reads that day's entries alone.
        {"user_created", {"user_id", "created_at"}}}},
      {"focus_sessions",
       {{"user_id", ColumnType::text},
        {"garden_id", ColumnType::text},
        {"flower_id", ColumnType::text},
        {"started_at", ColumnType::integer},
        {"completed_at", ColumnType::integer},
        {"duration_minutes", ColumnType::integer},
        {"is_completed", ColumnType::integer}},
       {{"user", {"user_id"}},
        {"completed_at", {"completed_at"}},
        // Local only: covers every statistics query, so counting an owner's sessions of a
        // day, a week or all time reads the index alone.
        {"user_statistics", {"user_id", "is_completed", "completed_at", "duration_minutes", "garden_id"}},
        // Local only: a garden's harvests or spilled nectar newest first, a page at any offset,
        // read in index order without a sort.
        {"garden_history", {"user_id", "garden_id", "is_completed", "completed_at", "id"}}}},
      {"timer_settings", {{"key", ColumnType::text}, {"value", ColumnType::text}}, {}, true},
  }};
  return schema;
}

}  // namespace melliwax
