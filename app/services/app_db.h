#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "models/db_row.h"
#include "sync/database_error.h"
#include "sync/sql_executor.h"
#include "sync/sync_database.h"

namespace melliwax {

using DatabaseError = sync::DatabaseError;
using Rows = std::vector<Row>;

// The optional parts of a query; a blank `where` or `orderBy` counts as absent, and an
// offset counts only together with a limit.
struct QueryOptions {
  std::vector<std::string> columns{};
  std::string where{};
  SqlArgs whereArgs{};
  std::string orderBy{};
  std::optional<std::int64_t> limit{};
  std::optional<std::int64_t> offset{};
};

// The SQL facade every repository and store uses: insert, update, delete and query by table
// name and value maps, and raw SQL with positional arguments. Values pass through unchanged
// (callers convert booleans, times and colours). Table names must be plain identifiers;
// column names are quoted; WHERE and ORDER BY texts are the caller's own SQL, never user
// input (user input goes into the arguments).
class AppDbExecutorBase {
 public:
  // Inserts one row; a map without "id" gets a new version 7 UUID. An empty map inserts
  // nothing.
  void insert(std::string_view table, const ValueMap& values);
  // Returns how many rows matched `where` (counted before the update runs).
  std::int64_t update(std::string_view table, const ValueMap& values, std::string_view where = {},
                      const SqlArgs& whereArgs = {});
  // Deletes the matching rows; returns how many matched (counted before).
  std::int64_t remove(std::string_view table, std::string_view where = {}, const SqlArgs& whereArgs = {});
  Rows query(std::string_view table, const QueryOptions& options = {});
  Rows rawQuery(std::string_view sql, const SqlArgs& args = {});
  // As query and rawQuery, but each row goes to `visit` as it is read instead of into a list:
  // the way to read many rows. The row is refilled for the next one (copy what must outlive
  // the call), and `visit` must not use the database.
  void queryEach(std::string_view table, const QueryOptions& options, const RowVisitor& visit);
  void rawQueryEach(std::string_view sql, const SqlArgs& args, const RowVisitor& visit);
  void rawUpdate(std::string_view sql, const SqlArgs& args = {});

 protected:
  explicit AppDbExecutorBase(sync::SqlExecutor& target) : target_(&target) {}

 private:
  std::int64_t countWhere(std::string_view table, std::string_view where, const SqlArgs& whereArgs);

  sync::SqlExecutor* target_;
};

// An executor inside one write transaction. Valid only while the transaction's action runs.
class AppTxn final : public AppDbExecutorBase {
 public:
  explicit AppTxn(sync::SqlExecutor& context) : AppDbExecutorBase(context) {}
};

class AppBatch;

// An executor over the database itself: each statement runs on its own. Cheap to make; take
// a fresh one for each operation (AppDatabase::db()).
class AppDb final : public AppDbExecutorBase {
 public:
  explicit AppDb(sync::SyncDatabase& database) : AppDbExecutorBase(database), database_(&database) {}

  // Runs `action` in one write transaction and returns its result: committed when the action
  // returns, rolled back and the error passed on when it throws.
  template <typename Action>
  std::invoke_result_t<Action&, AppTxn&> transaction(Action&& action);

  AppBatch batch();

 private:
  sync::SyncDatabase* database_;
};

// Updates collected now and run later, in order, in one write transaction.
class AppBatch {
 public:
  explicit AppBatch(AppDb db) : db_(db) {}

  // Queues one update; nothing runs yet.
  void update(std::string_view table, const ValueMap& values, std::string_view where,
              const SqlArgs& whereArgs);
  // Runs the queued updates and empties the queue (at once, so a failed commit loses them).
  // An empty batch opens no transaction.
  void commit();

  std::size_t size() const { return pending_.size(); }

 private:
  AppDb db_;
  std::vector<std::function<void(AppTxn&)>> pending_;
};

// The first value of the first row as an integer: none without rows, columns or value; a
// real is truncated toward zero; anything else is read as a decimal integer (none when it
// is not one).
std::optional<std::int64_t> firstIntValue(const Rows& rows);
// The first value of the first row as text, or none as above.
std::optional<std::string> firstStringValue(const Rows& rows);

template <typename Action>
std::invoke_result_t<Action&, AppTxn&> AppDb::transaction(Action&& action) {
  using Result = std::invoke_result_t<Action&, AppTxn&>;
  if constexpr (std::is_void_v<Result>) {
    database_->writeTransaction([&action](sync::SqlExecutor& context) {
      AppTxn txn(context);
      action(txn);
    });
  } else {
    std::optional<Result> result;
    database_->writeTransaction([&action, &result](sync::SqlExecutor& context) {
      AppTxn txn(context);
      result.emplace(action(txn));
    });
    return std::move(*result);
  }
}

}  // namespace melliwax
