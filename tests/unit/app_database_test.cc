#include "services/app_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_database.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using testing::TempAppDatabase;
using testing::TempDir;

std::string statusLines(const fs::path& directory, const char* status) {
  const fs::path file = directory / "melliwax-sync.db";
  return "🎯 本地数据库路径：" + file.string() + "\n   所在目录：" + directory.string() + "\n   状态：" +
         status + "（SQLCipher 加密，linux）\n";
}

TEST(AppDatabase, CreatesTheDirectoryAndFileOnFirstStartAndReusesThemLater) {
  TempDir home;
  const fs::path directory = home / "support" / "nested";
  {
    TempAppDatabase first(directory);
    first.database.db().insert("gardens", {{"id", std::string("g1")}, {"name", std::string("Work")}});
    EXPECT_EQ(first.output.str(), statusLines(directory, "首次创建"));
    EXPECT_TRUE(fs::exists(directory / "melliwax-sync.db"));
  }
  TempAppDatabase second(directory);
  EXPECT_EQ(second.database.db().query("gardens").size(), 1u);
  EXPECT_EQ(second.output.str(), statusLines(directory, "已存在，沿用旧库"));
}

TEST(AppDatabase, OpensOnceAndHandsOutTheSameDatabase) {
  TempDir home;
  int resolved = 0;
  std::ostringstream output;
  AppDatabase database(
      [&] {
        ++resolved;
        return home.path();
      },
      testing::kTestDatabaseKey, output);
  sync::SyncDatabase* first = &database.database();
  EXPECT_EQ(&database.database(), first);
  database.db().insert("gardens", {{"name", std::string("A")}});
  EXPECT_EQ(database.db().query("gardens").size(), 1u);
  EXPECT_EQ(resolved, 1);
}

TEST(AppDatabase, AFileWithAnotherKeyFailsAndKeepsFailing) {
  TempDir home;
  { TempAppDatabase(home.path()).database.database(); }
  TempAppDatabase wrongKey(
      home.path(), "melliwaxtest-key-v2:ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
  std::string firstError;
  try {
    wrongKey.database.database();
    FAIL() << "opened with the wrong key";
  } catch (const DatabaseError& error) {
    firstError = error.what();
  }
  // Even once the file is gone, the failure stays: nothing retries.
  fs::remove_all(home.path() / "melliwax-sync.db");
  for (int i = 0; i < 2; ++i) {
    try {
      wrongKey.database.db();
      FAIL() << "a failed open was retried";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.what(), firstError);
    }
  }
  EXPECT_FALSE(fs::exists(home.path() / "melliwax-sync.db"));
  EXPECT_EQ(wrongKey.output.str(), "");
  EXPECT_EQ(firstError.find("melliwaxtest-key"), std::string::npos);
}

unsigned modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(AppDatabase, TheDirectoryAndTheFilesAreForTheOwnerOnly) {
  const mode_t previousMask = ::umask(022);
  TempDir home;
  const fs::path directory = home / "support";
  TempAppDatabase database(directory);
  database.database.db().insert("gardens", {{"name", std::string("Work")}});
  EXPECT_EQ(modeOf(directory), 0700u);
  for (const char* name : {"melliwax-sync.db", "melliwax-sync.db-wal", "melliwax-sync.db-shm"}) {
    EXPECT_EQ(modeOf(directory / name), 0600u) << name;
  }
  ::umask(previousMask);
}

TEST(AppDatabase, AnUncreatableDirectoryFailsTheOpen) {
  TempDir home;
  std::ofstream(home / "blocker") << "a file where a directory should be";
  TempAppDatabase database(home / "blocker" / "support");
  EXPECT_THROW(database.database.database(), fs::filesystem_error);
  EXPECT_THROW(database.database.database(), fs::filesystem_error);
}

}  // namespace
}  // namespace melliwax
