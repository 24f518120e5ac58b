#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "services/app_db.h"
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

  // The database; the first call opens it and every later call returns the same object. A
  // failed open stays failed: every later call throws the same error and nothing retries.
  sync::SyncDatabase& database();
  // A new executor over the database (take one per operation).
  AppDb db() { return AppDb(database()); }

  // The application-support directory, created when missing.
  static std::filesystem::path resolveDatabasesPath();

 private:
  std::unique_ptr<sync::SyncDatabase> open();

  DirectoryResolver resolveDirectory_;
  std::string key_;
  std::ostream& debugOutput_;
  std::unique_ptr<sync::SyncDatabase> database_;
  std::exception_ptr failure_;
};

}  // namespace melliwax
