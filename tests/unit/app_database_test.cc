/*
 * Checks how the encrypted database file is created, reopened, refused and protected. The object
 * under test finds its directory and opens the file on the first call to database() or db(), then
 * keeps that outcome, whether a database or an error. prepareKey() may run before that to do the
 * key work early, and must neither write to disk nor change which files can be opened. The tests
 * work in temporary directories and often close one instance before opening another on the same
 * file.
 */
#include "services/app_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_database.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using testing::TempAppDatabase;
using testing::TempDir;

// Builds the complete text expected on the output. Tests compare it for equality, so the path, the
// status and each line break count.
std::string statusLines(const fs::path& directory, const char* status) {
  const fs::path file = directory / "melliwax-sync.db";
  return "🎯 本地数据库路径：" + file.string() + "\n   所在目录：" + directory.string() + "\n   状态：" +
         status + "（SQLCipher 加密，linux）\n";
}

TEST(AppDatabase, CreatesTheDirectoryAndFileOnFirstStartAndReusesThemLater) {
  TempDir home;
  // Neither level exists yet, so the open has to create the parent directory too.
  const fs::path directory = home / "support" / "nested";
  {
    // The scope ends the first instance before the second opens the same file, as between two runs
    // of the program.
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
  // Four accesses above, two through database() and two through db(), but the directory was looked
  // up once.
  EXPECT_EQ(resolved, 1);
}

TEST(AppDatabase, AFileWithAnotherKeyFailsAndKeepsFailing) {
  // The same failure is expected whether the key is prepared ahead or derived during the open.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "key prepared ahead" : "key derived on open");
    TempDir home;
    { TempAppDatabase(home.path()).database.database(); }
    TempAppDatabase wrongKey(
        home.path(), "melliwaxtest-key-v2:ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
    // This call stands outside the try block, so a wrong key must not throw here: it shows only
    // when the file is opened.
    if (prepared) wrongKey.database.prepareKey();
    std::string firstError;
    try {
      wrongKey.database.database();
      // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it.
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
    // With the file deleted, a retry would have created a new one. Its absence, together with the
    // repeated message, shows that the first failure was kept.
    EXPECT_FALSE(fs::exists(home.path() / "melliwax-sync.db"));
    EXPECT_EQ(wrongKey.output.str(), "");
    // The error text must not reveal the key, neither in the form passed in nor as an SQL blob
    // literal, which starts with x'.
    EXPECT_EQ(firstError.find("melliwaxtest-key"), std::string::npos);
    EXPECT_EQ(firstError.find("x'"), std::string::npos);
  }
}

// A start that prepares its key ahead and one that does not read the same files, whichever of
// the two made them.
TEST(AppDatabase, AKeyPreparedAheadOpensFilesMadeEitherWay) {
  // The two loops give four combinations of preparing or not, for the maker and for the reader of
  // the file.
  for (const bool madePrepared : {false, true}) {
    for (const bool openedPrepared : {false, true}) {
      SCOPED_TRACE(std::string("made ") + (madePrepared ? "prepared" : "plain") + ", opened " +
                   (openedPrepared ? "prepared" : "plain"));
      TempDir home;
      {
        TempAppDatabase maker(home.path());
        if (madePrepared) maker.database.prepareKey();
        maker.database.db().insert("gardens", {{"id", std::string("g1")}, {"name", std::string("Work")}});
        EXPECT_EQ(maker.output.str(), statusLines(home.path(), "首次创建"));
      }
      TempAppDatabase reader(home.path());
      if (openedPrepared) reader.database.prepareKey();
      const auto gardens = reader.database.db().query("gardens");
      ASSERT_EQ(gardens.size(), 1u);
      EXPECT_EQ(std::get<std::string>(gardens.front().at("name")), "Work");
    }
  }
}

// Content and time are both kept because rewriting a file with the same bytes would show only in
// its time.
struct FileState {
  bool exists;
  std::string content;
  fs::file_time_type modified;
};

FileState stateOf(const fs::path& file) {
  // last_write_time throws for a missing file, so absence is answered first.
  if (!fs::exists(file)) return {false, {}, {}};
  return {true, testing::readFile(file), fs::last_write_time(file)};
}

// A start may still stop before its first open (unreadable preferences, say): preparing the key
// must leave the profile as it found it.
TEST(AppDatabase, PreparingTheKeyWritesNothing) {
  TempDir home;
  const fs::path directory = home / "support";
  const fs::path file = directory / "melliwax-sync.db";
  { TempAppDatabase(directory).database.prepareKey(); }
  // Even the directory must wait for the open, so that a start which ends early leaves no trace.
  EXPECT_FALSE(fs::exists(directory));

  { TempAppDatabase(directory).database.db().insert("gardens", {{"name", std::string("Work")}}); }
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(directory)) before.push_back(entry.path().filename());
  const FileState fileBefore = stateOf(file);
  // Runs with the right key and with another one. Neither may throw or touch the file, because
  // preparing does not open the database.
  for (const char* key : {testing::kTestDatabaseKey, "melliwaxtest-key-v2:another"}) {
    TempAppDatabase(directory, key).database.prepareKey();
  }
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(directory)) after.push_back(entry.path().filename());
  // Directory iteration has no defined order, so both lists are sorted before they are compared.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  const FileState fileAfter = stateOf(file);
  EXPECT_TRUE(fileAfter.exists);
  EXPECT_EQ(fileAfter.content, fileBefore.content);
  EXPECT_EQ(fileAfter.modified, fileBefore.modified);
}

// Between preparing the key and opening, another start may make the file or a restored backup
// may replace it: the file as it is at the open decides.
TEST(AppDatabase, AFileThatChangedAfterTheKeyWasPreparedStillOpens) {
  struct Case {
    const char* name;
    bool existedWhenPrepared;
  };
  // In the first case no file exists when the key is prepared; in the second the file seen then is
  // swapped for one made separately.
  for (const Case& change : {Case{"made by another start", false}, Case{"replaced by another file", true}}) {
    SCOPED_TRACE(change.name);
    TempDir home;
    const fs::path file = home / "melliwax-sync.db";
    if (change.existedWhenPrepared) {
      TempAppDatabase(home.path()).database.db().insert("gardens", {{"name", std::string("Old")}});
    }
    TempAppDatabase later(home.path());
    later.database.prepareKey();
    {
      TempDir other;
      TempAppDatabase(other.path()).database.db().insert("gardens", {{"name", std::string("New")}});
      // The side files have to go with the old database, or SQLite could pair a leftover log with
      // the new file. Removing a file that does not exist is no error, which covers the first
      // case.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
      // copy_file refuses an existing target, so the removal must come first. The instance that
      // made the source was a temporary and is already gone at this point.
      fs::copy_file(other / "melliwax-sync.db", file);
    }
    const auto gardens = later.database.db().query("gardens");
    ASSERT_EQ(gardens.size(), 1u);
    EXPECT_EQ(std::get<std::string>(gardens.front().at("name")), "New");
  }
}

// Returns the permission bits without the file type. A path that cannot be read gives 0, so a
// missing file fails the comparison with 0600 below.
unsigned modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(AppDatabase, TheDirectoryAndTheFilesAreForTheOwnerOnly) {
  // Under this mask new files would normally get 0644 and directories 0755, so 0600 and 0700 must
  // come from the code under test. The mask belongs to the whole process and is put back at the
  // end.
  const mode_t previousMask = ::umask(022);
  TempDir home;
  const fs::path directory = home / "support";
  TempAppDatabase database(directory);
  database.database.db().insert("gardens", {{"name", std::string("Work")}});
  EXPECT_EQ(modeOf(directory), 0700u);
  // The -wal and -shm files exist while the database is open, so the instance must stay alive
  // during this loop.
  for (const char* name : {"melliwax-sync.db", "melliwax-sync.db-wal", "melliwax-sync.db-shm"}) {
    EXPECT_EQ(modeOf(directory / name), 0600u) << name;
  }
  ::umask(previousMask);
}

TEST(AppDatabase, AnUncreatableDirectoryFailsTheOpen) {
  TempDir home;
  // A regular file in the path makes it impossible to create the directory below it.
  std::ofstream(home / "blocker") << "a file where a directory should be";
  TempAppDatabase database(home / "blocker" / "support");
  EXPECT_THROW(database.database.database(), fs::filesystem_error);
  // The second call must fail with the same type of error, as a failed open is kept.
  EXPECT_THROW(database.database.database(), fs::filesystem_error);
}

}  // namespace
}  // namespace melliwax
