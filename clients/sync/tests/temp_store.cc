/*
 * Creates throwaway databases for tests and reads them in forms short enough for an assertion. A
 * store makes a uniquely named folder, opens its database there, and on destruction closes the
 * file before removing the folder. Reopening keeps the path, schema and key, so what was stored
 * carries over.
 */
#include "temp_store.h"

#include <cstdlib>
#include <stdexcept>

namespace melliwax::sync::testing {

const Schema& testSchema() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static const Schema schema{{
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
       {}},
      {"focus_sessions",
       {{"user_id", ColumnType::text},
        {"garden_id", ColumnType::text},
        {"flower_id", ColumnType::text},
        {"started_at", ColumnType::integer},
        {"completed_at", ColumnType::integer},
        {"duration_minutes", ColumnType::integer},
        {"is_completed", ColumnType::integer}},
       {}},
      {"timer_settings", {{"key", ColumnType::text}, {"value", ColumnType::text}}, {}, true},
  }};
  return schema;
}

TempStore::TempStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "melliwax-sync-test.XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  directory_ = pattern;
  database_ = SyncDatabase::open(file(), testSchema(), kTestKey);
}

TempStore::~TempStore() {
  database_.reset();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void TempStore::reopen() {
  // Closed first: a plain assignment would open the new connection while the old one still held
  // the file.
  database_.reset();
  database_ = SyncDatabase::open(file(), testSchema(), kTestKey);
}

std::vector<CrudTransaction> drainQueue(SyncDatabase& database) {
  std::vector<CrudTransaction> drained;
  while (auto next = database.nextCrudTransaction()) {
    // Completing the transaction lets the next call move on to the one behind it.
    next->complete();
    drained.push_back(std::move(*next));
  }
  return drained;
}

SqlValue scalar(SqlExecutor& executor, const std::string& sql, const SqlArgs& args) {
  const auto rows = executor.getAll(sql, args);
  // No row gives null, just as a stored NULL does.
  if (rows.empty()) return nullptr;
  return rows.front().begin()->second;
}

std::int64_t countRows(SqlExecutor& executor, const std::string& tableAndCondition) {
  // The text is pasted after FROM, so it may carry a condition, as in "sync_oplog WHERE row_id =
  // 'x'".
  return std::get<std::int64_t>(scalar(executor, "SELECT COUNT(*) FROM " + tableAndCondition));
}

}  // namespace melliwax::sync::testing
