#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "services/app_database.h"
#include "services/app_db.h"
#include "sync/sync_database.h"
#include "temp_dir.h"

namespace melliwax::testing {

// A key of the same shape as the build's, used only by tests.
inline constexpr char kTestDatabaseKey[] =
    "melliwaxtest-key-v1:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A fresh encrypted database file with the application's schema in a temporary directory.
class TempDatabase {
 public:
  TempDatabase();

  sync::SyncDatabase& database() { return *database_; }
  AppDb db() { return AppDb(*database_); }
  std::filesystem::path file() const { return directory_ / "melliwax-sync.db"; }
  const TempDir& directory() const { return directory_; }

  // Closes the file and opens it again (a restart of the program).
  void reopen();

 private:
  TempDir directory_;
  std::unique_ptr<sync::SyncDatabase> database_;
};

// Takes every queued transaction out of the upload queue, oldest first.
std::vector<sync::CrudTransaction> drainUploadQueue(sync::SyncDatabase& database);

// An AppDatabase of its own over a temporary application-support directory; its debug lines
// go to `output`.
struct TempAppDatabase {
  explicit TempAppDatabase(const std::filesystem::path& directory, std::string key = kTestDatabaseKey)
      : database([directory] { return directory; }, std::move(key), output) {}

  std::ostringstream output;
  AppDatabase database;
};

}  // namespace melliwax::testing
