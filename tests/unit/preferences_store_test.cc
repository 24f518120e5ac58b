#include "services/preferences_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
  fs::path file() const { return directory_ / "support" / "preferences.json"; }
  std::unique_ptr<PreferencesStore> open() { return std::make_unique<PreferencesStore>(file(), log_.logger); }
  std::vector<fs::path> filesBeside() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir directory_;
  RecordingLogger log_;
};

TEST_F(PreferencesStoreTest, TypedValuesSurviveARestart) {
  {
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
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(log_.entries->empty());
}

TEST_F(PreferencesStoreTest, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {{"truncated", "{\"device_id\": \"d-1\", \"focu"},
               {"not an object", "[1, 2]"},
               {"binary", "\x01\xff\x00z"}};
  for (const auto& c : cases) {
    fs::remove_all(file().parent_path());
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << c.content;
    log_.entries->clear();

    auto store = open();
    EXPECT_FALSE(store->containsKey("device_id")) << c.what;
    const auto names = filesBeside();
    ASSERT_EQ(names.size(), 1u) << c.what;
    EXPECT_THAT(names[0].string(), ::testing::StartsWith("preferences.json.corrupt-")) << c.what;
    EXPECT_EQ(readFile(file().parent_path() / names[0]), c.content) << c.what;
    ASSERT_EQ(log_.entries->size(), 1u) << c.what;
    EXPECT_EQ(log_.entries->front().level, LogLevel::warning);
    EXPECT_THAT(log_.entries->front().text, HasSubstr("continuing with empty preferences"));

    // The store works on: the next write makes a good file again.
    store->setString("device_id", "d-2");
    EXPECT_EQ(open()->getString("device_id"), "d-2") << c.what;
  }
}

TEST_F(PreferencesStoreTest, AFailedWriteThrowsAndKeepsTheValues) {
  auto store = open();
  store->setString("device_id", "d-1");
  // A directory where the file should be makes the final rename fail.
  fs::remove(file());
  fs::create_directories(file() / "blocker");
  EXPECT_THROW(store->setString("device_id", "d-2"), std::system_error);
  EXPECT_THROW(store->remove("device_id"), std::system_error);
  EXPECT_THROW(store->change([](PreferencesStore::Changes& changes) {
    changes.setInt("focusCount", 3);
    changes.remove("device_id");
  }),
               std::system_error);
  EXPECT_EQ(store->getString("device_id"), "d-1");
  EXPECT_FALSE(store->containsKey("focusCount")) << "a failed group of changes keeps none of them";
  // No temporary file is left behind.
  EXPECT_EQ(filesBeside(), std::vector<fs::path>{"preferences.json"});
}

TEST_F(PreferencesStoreTest, AGroupOfChangesIsWrittenOnceAndNothingIsWrittenWithoutAChange) {
  auto store = open();
  store->change([](PreferencesStore::Changes& changes) {
    changes.setInt("focusCount", 2);
    changes.setBool("alertEnabled", true);
    changes.setString("alertSound", "Chime");
  });
  EXPECT_EQ(open()->getInt("focusCount"), 2);
  EXPECT_EQ(open()->getBool("alertEnabled"), true);
  EXPECT_EQ(open()->getString("alertSound"), "Chime");

  // Unchanged values and removing what is not there touch nothing, even a file that cannot be
  // replaced.
  fs::remove(file());
  fs::create_directories(file() / "blocker");
  EXPECT_NO_THROW(store->setInt("focusCount", 2));
  EXPECT_NO_THROW(store->remove("whiteNoise"));
}

}  // namespace
}  // namespace melliwax
