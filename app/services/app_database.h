#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "services/app_db.h"
#include "sync/database_key.h"
#include "sync/sync_database.h"

namespace melliwax {

// The one local database of the program: the encrypted file "melliwax-sync.db" in the
// application-support directory, opened once per process on first use.
class AppDatabase {
 public:
  using DirectoryResolver = std::function<std::filesystem::path()>;

  // The shared instance: the application-support directory and the build's database key.
  static AppDatabase& instance();

  // `debugOutput` receives the three lines that say where the file is.
  AppDatabase(DirectoryResolver resolveDirectory, std::string key, std::ostream& debugOutput);
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;
  ~AppDatabase();

  // Starts deriving the file's key on a thread of its own, so that the first open finds it
  // ready instead of spending tens of milliseconds on it. The thread reads at most the first
  // bytes of the file: nothing is created or written before the first open. A key prepared for
  // another file than the one opened, or a file that changed meanwhile, is not used; nor is
  // one whose preparation failed: the open then derives the key itself, as without this.
  void prepareKey();

  // The database; the first call opens it and every later call returns the same object. A
  // failed open stays failed: every later call throws the same error and nothing retries.
  sync::SyncDatabase& database();
  // A new executor over the database (take one per operation).
  AppDb db() { return AppDb(database()); }

  // The application-support directory (the first open creates it when missing).
  static std::filesystem::path resolveDatabasesPath();

 private:
  struct PreparedKey {
    std::filesystem::path file;
    sync::KeySalt salt;
    // True when the file had no salt yet: the key is for the file the open is about to make.
    bool forNewFile;
    std::string rawKey;
  };

  std::unique_ptr<sync::SyncDatabase> open();
  // The prepared key when it is for `file` as the file is now.
  std::optional<PreparedKey> takePreparedKey(const std::filesystem::path& file);

  DirectoryResolver resolveDirectory_;
  std::string key_;
  std::future<PreparedKey> preparedKey_;
  std::ostream& debugOutput_;
  std::unique_ptr<sync::SyncDatabase> database_;
  std::exception_ptr failure_;
};

}  // namespace melliwax
