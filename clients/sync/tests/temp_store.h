// What the sync client's tests share: a fresh encrypted database in a folder of its own, over
// a schema shaped like the application's (three synced tables and a local-only one).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sync/schema.h"
#include "sync/sync_database.h"

namespace melliwax::sync::testing {

inline constexpr char kTestKey[] =
    "melliwaxtest-key-v1:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

const Schema& testSchema();

class TempStore {
 public:
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  SyncDatabase& database() { return *database_; }
  std::filesystem::path file() const { return directory_ / "sync.db"; }
  // Closes the file and opens it again (a restart of the program).
  void reopen();

 private:
  std::filesystem::path directory_;
  std::unique_ptr<SyncDatabase> database_;
};

// Takes every queued transaction out of the upload queue, oldest first.
std::vector<CrudTransaction> drainQueue(SyncDatabase& database);

// The one value the statement yields (its first column of its first row).
SqlValue scalar(SqlExecutor& executor, const std::string& sql, const SqlArgs& args = {});
std::int64_t countRows(SqlExecutor& executor, const std::string& tableAndCondition);

}  // namespace melliwax::sync::testing
