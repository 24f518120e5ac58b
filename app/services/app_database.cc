/*
 * Opens the encrypted database file on first use and keeps it, or the failure, for the life of the
 * object. prepareKey() may be called earlier to derive the raw key on another thread while
 * start-up goes on; database() then calls open(), which takes that key if it still fits the file
 * and otherwise opens with the passphrase.
 */
#include "services/app_database.h"

#include <sqlcipher/sqlite3.h>

#include <iostream>

#include "services/powersync/schema.h"
#include "utils/app_config.h"
#include "utils/app_paths.h"

namespace melliwax {

namespace fs = std::filesystem;

namespace {

constexpr char kFileName[] = "melliwax-sync.db";

}  // namespace

AppDatabase& AppDatabase::instance() {
  static AppDatabase database(&AppDatabase::resolveDatabasesPath, AppConfig::databasePassphrase(), std::cout);
  return database;
}

AppDatabase::AppDatabase(DirectoryResolver resolveDirectory, std::string key, std::ostream& debugOutput)
    : resolveDirectory_(std::move(resolveDirectory)), key_(std::move(key)), debugOutput_(debugOutput) {}

AppDatabase::~AppDatabase() = default;

fs::path AppDatabase::resolveDatabasesPath() { return resolveApplicationSupportDirectory(); }

void AppDatabase::prepareKey() {
  if (database_ || failure_ || preparedKey_.valid()) return;
  fs::path file;
  try {
    file = resolveDirectory_() / kFileName;
  } catch (...) {
    // The open meets the same failure and reports it at its step of the start-up.
    return;
  }
  // The task works on copies of the path and passphrase and touches no member, so it needs no
  // lock.
  preparedKey_ = std::async(std::launch::async, [file, passphrase = key_] {
    const auto existing = sync::readKeySalt(file);
    const sync::KeySalt salt = existing ? *existing : sync::newKeySalt();
    return PreparedKey{file, salt, !existing, sync::rawDatabaseKey(passphrase, salt)};
  });
}

std::optional<AppDatabase::PreparedKey> AppDatabase::takePreparedKey(const fs::path& file) {
  if (!preparedKey_.valid()) return std::nullopt;
  std::optional<PreparedKey> prepared;
  try {
    // Waits for the task if it is still running, and empties the future, so a prepared key is
    // taken at most once.
    prepared = preparedKey_.get();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (prepared->file != file) return std::nullopt;
  const auto salt = sync::readKeySalt(file);
  // A key fits only its own salt. If the file has a salt now, it must be the one used; if it has
  // none, the key must have been made for a new file.
  if (salt ? *salt != prepared->salt : !prepared->forNewFile) return std::nullopt;
  return prepared;
}

sync::SyncDatabase& AppDatabase::database() {
  if (failure_) std::rethrow_exception(failure_);
  if (!database_) {
    try {
      database_ = open();
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
  }
  return *database_;
}

std::unique_ptr<sync::SyncDatabase> AppDatabase::open() {
  const fs::path directory = resolveDirectory_();
  createPrivateDirectory(directory);
  const fs::path file = directory / kFileName;
  // Read before the open, which may create the file; used only for the message.
  const bool existed = fs::exists(file);
  std::unique_ptr<sync::SyncDatabase> database;
  if (const auto prepared = takePreparedKey(file)) {
    try {
      database = sync::SyncDatabase::open(file, melliwaxSchema(), prepared->rawKey);
    } catch (const DatabaseError& error) {
      // Another start made the file, with a salt of its own, after the key was prepared for
      // making it here; the passphrase opens it (or fails the open as it would have).
      if (!prepared->forNewFile || error.code() != SQLITE_NOTADB) throw;
    }
  }
  if (!database) database = sync::SyncDatabase::open(file, melliwaxSchema(), key_);
  debugOutput_ << "🎯 本地数据库路径：" << file.string() << "\n"
               << "   所在目录：" << directory.string() << "\n"
               << "   状态：" << (existed ? "已存在，沿用旧库" : "首次创建") << "（SQLCipher 加密，linux）"
               << std::endl;
  return database;
}

}  // namespace melliwax
