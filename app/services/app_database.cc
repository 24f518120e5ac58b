#include "services/app_database.h"

#include <iostream>

#include "services/powersync/schema.h"
#include "utils/app_config.h"
#include "utils/app_paths.h"

namespace melliwax {

namespace fs = std::filesystem;

AppDatabase& AppDatabase::instance() {
  static AppDatabase database(&AppDatabase::resolveDatabasesPath, AppConfig::databasePassphrase(), std::cout);
  return database;
}

AppDatabase::AppDatabase(DirectoryResolver resolveDirectory, std::string key, std::ostream& debugOutput)
    : resolveDirectory_(std::move(resolveDirectory)), key_(std::move(key)), debugOutput_(debugOutput) {}

fs::path AppDatabase::resolveDatabasesPath() { return applicationSupportDirectory(); }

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
  const fs::path file = directory / "melliwax-sync.db";
  const bool existed = fs::exists(file);
  auto database = sync::SyncDatabase::open(file, melliwaxSchema(), key_);
  debugOutput_ << "🎯 本地数据库路径：" << file.string() << "\n"
               << "   所在目录：" << directory.string() << "\n"
               << "   状态：" << (existed ? "已存在，沿用旧库" : "首次创建") << "（SQLCipher 加密，linux）"
               << std::endl;
  return database;
}

}  // namespace melliwax
