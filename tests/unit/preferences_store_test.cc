/*
 * Exercises PreferencesStore, a typed key-value store kept in one JSON file that several stores
 * and processes may share. A change takes the lock, reads the values on disk again, applies the
 * edits and replaces the file whole; a read also picks up what others wrote. The tests reopen the
 * file to see what really reached the disk. They cover damaged content, which is set aside,
 * unreadable files, which stop the store, failed writes, concurrent increments and the clean-up of
 * leftover temporary files.
 */
#include "services/preferences_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "permission_checks.h"
#include "recording_log.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readFile;
using testing::RecordingLogger;
using testing::TempDir;

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // The support folder is not made by the fixture, so a test that starts with open() also relies
  // on the store to create it.
  fs::path file() const { return directory_ / "support" / "preferences.json"; }
  // Each call builds a separate store on the same path, which stands for a restart or for another
  // user of the file. They share one log.
  std::unique_ptr<PreferencesStore> open() { return std::make_unique<PreferencesStore>(file(), log_.logger); }
  // The files beside the preferences, but for the lock file that stays there.
  std::vector<fs::path> filesBeside() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
      if (entry.path().filename() != "preferences.json.lock") names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Goes around the store, without its lock or its checks, to plant content the store would not
  // write itself.
  void writeRaw(const std::string& content) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << content;
  }

  TempDir directory_;
  RecordingLogger log_;
};

TEST_F(PreferencesStoreTest, TypedValuesSurviveARestart) {
  {
    // The block ends this store before the next one opens, so the values below must come from the
    // file.
    auto store = open();
    EXPECT_FALSE(store->getString("device_id"));
    store->setString("device_id", "d-1");
    store->setInt("focusCount", 9007199254740993);  // beyond a double's exact range
    store->setBool("alertEnabled", true);
    store->setInt("sync_requeue_version", 1);
    store->setInt("sync_requeue_version", 2);
    store->setString("gone", "soon");
    store->remove("gone");
  }
  auto store = open();
  EXPECT_EQ(store->getString("device_id"), "d-1");
  EXPECT_EQ(store->getInt("focusCount"), 9007199254740993);
  EXPECT_EQ(store->getBool("alertEnabled"), true);
  EXPECT_EQ(store->getInt("sync_requeue_version"), 2);
  EXPECT_FALSE(store->containsKey("gone"));
  // A value is only read as the type it was written with.
  EXPECT_FALSE(store->getInt("device_id"));
  EXPECT_FALSE(store->getString("alertEnabled"));
  EXPECT_FALSE(store->getBool("focusCount"));
  // Each write replaced the file whole: no temporary files are left behind, and only the
  // user can read it.
  EXPECT_EQ(filesBeside(), std::vector<fs::path>{"preferences.json"});
  // The lock file stays on disk, so its mode matters as well. The mask drops the file type bits
  // that st_mode also carries.
  for (const fs::path& made : {file(), fs::path(file().string() + ".lock")}) {
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << made;
  }
  EXPECT_TRUE(log_.entries->empty());
}

// The device id in this text is valid, so its absence after opening shows that too much depth
// rejects the whole file and not just the deep value.
std::string nested(int depth) {
  return "{\"device_id\": \"d-1\", \"deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST_F(PreferencesStoreTest, ADamagedFileIsSetAsideUnchangedAndWhatCanBeUsedIsKept) {
  // Content that does not parse, is not an object, or breaks the size or depth limit loses every
  // key. A parsed object with one value of the wrong type loses only that key: device_id goes,
  // focusCount and alertSound stay.
  struct Case {
    const char* what;
    std::string content;
    // The keys still there afterwards, in the store and in the rewritten file.
    std::vector<std::string> kept;
  } cases[] = {
      {"truncated", "{\"device_id\": \"d-1\", \"focu", {}},
      {"empty", "", {}},
      {"not JSON", "\x01\xff\x00z", {}},
      {"not an object", "[1, 2]", {}},
      {"a device id that is not text",
       "{\"device_id\": 42, \"focusCount\": 3, \"alertSound\": \"Chime\"}",
       {"focusCount", "alertSound"}},
      {"nested far too deep", nested(100000), {}},
      {"nested deeper than a flat file ever is", nested(20), {}},
      {"larger than 1 MiB", "{\"pad\": \"" + std::string(1024 * 1024, 'x') + "\"}", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the set-aside copy of the previous case too; the check for exactly one such file
    // depends on it.
    fs::remove_all(file().parent_path());
    writeRaw(c.content);
    log_.entries->clear();

    auto store = open();
    EXPECT_FALSE(store->containsKey("device_id"));
    for (const auto& key : c.kept) EXPECT_TRUE(store->containsKey(key)) << key;
    auto names = filesBeside();
    // The main file may or may not exist at this point, as it is rewritten only when some keys
    // were kept. Erasing its name leaves the set-aside copy in both cases.
    std::erase(names, fs::path("preferences.json"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0].string(), ::testing::StartsWith("preferences.json.corrupt-"));
    // Compared as a bool, so a mismatch does not print a megabyte of content.
    EXPECT_TRUE(readFile(file().parent_path() / names[0]) == c.content) << "set aside byte for byte";
    ASSERT_EQ(log_.entries->size(), 1u);
    EXPECT_EQ(log_.entries->front().level, LogLevel::warning);
    EXPECT_THAT(log_.entries->front().text, HasSubstr(c.kept.empty() ? "continuing with empty preferences"
                                                                     : "continuing with the other values"));
    // What was kept is on disk again, so another process (or the next start) has it too.
    EXPECT_EQ(fs::exists(file()), !c.kept.empty());
    for (const auto& key : c.kept) EXPECT_TRUE(open()->containsKey(key)) << key;

    // The store works on: the next write makes a good file again.
    store->setString("device_id", "d-2");
    EXPECT_EQ(open()->getString("device_id"), "d-2");
  }
}

// Unlike damaged content, a read error says nothing about the values in the file. The constructor
// therefore throws with the system error and the path, instead of going on with empty preferences
// that a later write would put in place of the user's data.
TEST_F(PreferencesStoreTest, AFileThatCannotBeReadStopsTheStoreAndStaysAsItIs) {
  // The EACCES case needs the kernel to enforce mode bits, which it does not do for a process with
  // root's override.
  testing::ScopedPermissionChecks permissionChecks;
  struct Case {
    const char* what;
    std::function<void()> make;
    int error;
  } cases[] = {
      {"no permission to read it",
       [this] {
         writeRaw("{\"device_id\": \"d-1\"}");
         fs::permissions(file(), fs::perms::none);
       },
       EACCES},
      {"a folder at its place",
       [this] {
         // The file inside makes the folder non-empty, and its text is compared afterwards to show
         // that the folder was left alone.
         fs::create_directories(file() / "inside");
         std::ofstream(file() / "inside" / "kept") << "mine";
       },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file().parent_path());
    c.make();
    log_.entries->clear();
    try {
      open();
      ADD_FAILURE() << "the store opened";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), c.error);
      EXPECT_THAT(error.what(), HasSubstr(file().string()));
    }
    // Nothing was set aside, replaced or removed.
    EXPECT_EQ(filesBeside(), std::vector<fs::path>{"preferences.json"});
    if (fs::is_directory(file())) {
      EXPECT_EQ(readFile(file() / "inside" / "kept"), "mine");
    } else {
      // The test itself needs read permission back before it can compare the content.
      fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(readFile(file()), "{\"device_id\": \"d-1\"}");
    }
  }
}

TEST_F(PreferencesStoreTest, AFailedWriteThrowsAndKeepsTheValues) {
  testing::ScopedPermissionChecks permissionChecks;
  struct Case {
    const char* what;
    std::function<void()> block;
    std::function<void()> unblock;
  } cases[] = {
      // The temporary file cannot be made.
      {"a read-only folder",
       [this] { fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec); },
       [this] { fs::permissions(file().parent_path(), fs::perms::owner_all); }},
      // The values on disk cannot be read again before the change.
      {"a folder at its place",
       [this] {
         // The folder takes the file's own name, so the listing checked later still shows just
         // preferences.json.
         fs::remove(file());
         fs::create_directories(file() / "blocker");
       },
       [this] { fs::remove_all(file()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file().parent_path());
    auto store = open();
    // This write has to succeed before the block, as it gives the store the value that must
    // survive the failures.
    store->setString("device_id", "d-1");
    c.block();
    EXPECT_THROW(store->setString("device_id", "d-2"), std::system_error);
    EXPECT_THROW(store->remove("device_id"), std::system_error);
    EXPECT_THROW(store->change([](PreferencesStore::Changes& changes) {
      changes.setInt("focusCount", 3);
      changes.remove("device_id");
    }),
                 std::system_error);
    // In the folder case d-1 is no longer on disk, so the store must answer from the values it
    // holds in memory. The failed change must not have reached those either.
    EXPECT_EQ(store->getString("device_id"), "d-1");
    EXPECT_FALSE(store->containsKey("focusCount")) << "a failed group of changes keeps none of them";
    // No temporary file is left behind.
    EXPECT_EQ(filesBeside(), std::vector<fs::path>{"preferences.json"});
    // Without this the next round could not delete the entries of a read-only folder.
    c.unblock();
  }
}

TEST_F(PreferencesStoreTest, AGroupOfChangesIsWrittenOnceAndNothingIsWrittenWithoutAChange) {
  auto store = open();
  store->change([](PreferencesStore::Changes& changes) {
    changes.setInt("focusCount", 2);
    changes.setBool("alertEnabled", true);
    changes.setString("alertSound", "Chime");
  });
  // Reads through new stores, so the values are checked on disk and not in the memory of the store
  // that wrote them.
  EXPECT_EQ(open()->getInt("focusCount"), 2);
  EXPECT_EQ(open()->getBool("alertEnabled"), true);
  EXPECT_EQ(open()->getString("alertSound"), "Chime");

  // Unchanged values and removing what is not there touch nothing, even a file that cannot be
  // replaced.
  testing::ScopedPermissionChecks permissionChecks;
  fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_NO_THROW(store->setInt("focusCount", 2));
  EXPECT_NO_THROW(store->remove("whiteNoise"));
  // The control for the two lines above: had the folder still been writable, their success would
  // prove nothing.
  EXPECT_THROW(store->setInt("focusCount", 3), std::system_error) << "the folder is really read-only";
  fs::permissions(file().parent_path(), fs::perms::owner_all);
}

TEST_F(PreferencesStoreTest, TwoStoresOnOneFileWorkOnEachOthersValues) {
  // Both stores open before any value exists, so whatever the second one finds later it must have
  // read again from the file.
  auto first = open();
  auto second = open();
  first->setString("device_id", "d-1");
  EXPECT_EQ(second->getString("device_id"), "d-1") << "a read sees the other's write";

  second->setBool("alertEnabled", true);
  first->setInt("focusCount", 1);
  // Each change started from the file as it was, so neither wiped the other's key.
  auto third = open();
  EXPECT_EQ(third->getString("device_id"), "d-1");
  EXPECT_EQ(third->getBool("alertEnabled"), true);
  EXPECT_EQ(third->getInt("focusCount"), 1);

  // A read-modify-write reads the value on disk, under the lock.
  first->setInt("active_focus_started_at", 1000);
  second->change([](PreferencesStore::Changes& changes) {
    // The getter inside a change sees the first store's 1 and so writes 2. Reading with the
    // store's own getInt() before the change would leave a gap in which another writer could slip
    // in.
    changes.setInt("focusCount", changes.getInt("focusCount").value_or(0) + 1);
    // An absent key gives an empty optional, which does not equal 1000, so the key is removed only
    // while it still holds the expected start time.
    if (changes.getInt("active_focus_started_at") == 1000) changes.remove("active_focus_started_at");
  });
  EXPECT_EQ(first->getInt("focusCount"), 2);
  EXPECT_FALSE(first->containsKey("active_focus_started_at"));
  EXPECT_TRUE(log_.entries->empty());
}

// Three processes add 1 to the same key 60 times each. If reading and writing were not covered by
// one lock, two of them could read the same number and an increment would be lost, leaving the
// total below 180.
TEST_F(PreferencesStoreTest, IncrementsFromSeveralProcessesAreAllKept) {
  constexpr int kProcesses = 3;
  constexpr int kIncrements = 60;
  // The file exists before the children start, and this temporary store is already destroyed, so
  // no child inherits an open one.
  open()->setString("device_id", "d-1");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must end through _exit on both paths. Returning would run the fixture's clean-up
    // and the remaining tests a second time in the child. A gtest failure recorded here would not
    // reach the parent either, so an exception is reported as exit status 1.
    if (child == 0) {
      try {
        auto store = open();
        for (int i = 0; i < kIncrements; ++i) {
          store->change([](PreferencesStore::Changes& changes) {
            changes.setInt("focusCount", changes.getInt("focusCount").value_or(0) + 1);
          });
          // A key of this process's own, written beside the others' changes.
          store->setInt("count_of_" + std::to_string(p), i + 1);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  // Waiting for all children comes first, so the totals below are final. A child killed by a
  // signal fails the WIFEXITED check.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto store = open();
  EXPECT_EQ(store->getInt("focusCount"), kProcesses * kIncrements);
  // The last value each process wrote is 60; a smaller or missing one would mean that another
  // process's write had replaced it with older content.
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(store->getInt("count_of_" + std::to_string(p)), kIncrements);
  EXPECT_EQ(store->getString("device_id"), "d-1");
  EXPECT_EQ(filesBeside(), std::vector<fs::path>{"preferences.json"});
}

TEST_F(PreferencesStoreTest, TemporaryFilesOfAnInterruptedWriteAreRemovedAtStart) {
  writeRaw("{\"device_id\": \"d-1\"}");
  const fs::path folder = file().parent_path();
  // A leftover is recognised by the preferences file's name, a dot and exactly six letters or
  // digits. The names further down each miss one part of that: another base name, a dash, or a
  // seventh character.
  for (const char* name : {"preferences.json.Ab3dE9", "preferences.json.zzzzzz"})
    std::ofstream(folder / name) << "{";
  // Not what a write leaves behind: kept.
  for (const char* name : {"preferences.json.backup-1", "preferences.json.corrupt-1700000000000",
                           "other.Ab3dE9", "preferences.json.Ab3d-9", "preferences.json.Ab3dE9x"}) {
    std::ofstream(folder / name) << "mine";
  }
  // Its six-letter ending fits the pattern, so only being a folder keeps it.
  fs::create_directories(folder / "preferences.json.Folder");

  // While a writer holds the lock, its temporary file is still in use: the start waits.
  auto writer = std::make_optional(preferences_file::Lock::acquire(file().string() + ".lock"));
  // Opened on a second thread because the constructor blocks on the lock held here; on this thread
  // it would wait forever.
  auto opening = std::async(std::launch::async, [this] { return open(); });
  // A timeout is the wanted result: a ready future would mean that the start ignored the lock.
  EXPECT_EQ(opening.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(fs::exists(folder / "preferences.json.Ab3dE9"));
  // Releases the lock, and must come before get(), which would otherwise not return.
  writer.reset();
  auto store = opening.get();

  EXPECT_EQ(store->getString("device_id"), "d-1");
  EXPECT_EQ(filesBeside(),
            (std::vector<fs::path>{"other.Ab3dE9", "preferences.json", "preferences.json.Ab3d-9",
                                   "preferences.json.Ab3dE9x", "preferences.json.Folder",
                                   "preferences.json.backup-1", "preferences.json.corrupt-1700000000000"}));
}

}  // namespace
}  // namespace melliwax
