#include "services/user_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>

#include "recording_log.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

using testing::RecordingLogger;
using testing::TempDir;

// Stands in for the backend client's session.
class FakeSession final : public AccountSession {
 public:
  std::optional<std::string> currentUserId() override {
    if (fails) throw std::runtime_error("backend not initialised");
    return userId;
  }

  std::optional<std::string> userId;
  bool fails = false;
};

class UserStoreTest : public ::testing::Test {
 protected:
  PreferencesStore& preferences() { return *preferences_; }
  void restart() {
    preferences_ = std::make_unique<PreferencesStore>(directory_ / "preferences.json", log_.logger);
  }

  TempDir directory_;
  RecordingLogger log_;
  std::unique_ptr<PreferencesStore> preferences_ =
      std::make_unique<PreferencesStore>(directory_ / "preferences.json", log_.logger);
  FakeSession session_;
};

TEST_F(UserStoreTest, AFirstStartMakesADeviceIdThatLaterStartsKeep) {
  UserStore store(preferences(), session_);
  EXPECT_EQ(store.userId(), "");
  store.load();
  EXPECT_TRUE(std::regex_match(store.deviceId(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f-]{21}")));
  EXPECT_EQ(preferences().getString("device_id"), store.deviceId());
  // Signed out, rows belong to the device.
  EXPECT_EQ(store.userId(), store.deviceId());
  EXPECT_FALSE(store.hasAccount());

  restart();
  UserStore again(preferences(), session_);
  again.load();
  EXPECT_EQ(again.deviceId(), store.deviceId());
}

TEST_F(UserStoreTest, TheIdOfAnEarlierVersionBecomesTheDeviceId) {
  preferences().setString("user_id", "legacy-id");
  UserStore store(preferences(), session_);
  store.load();
  EXPECT_EQ(store.deviceId(), "legacy-id");
  EXPECT_EQ(preferences().getString("device_id"), "legacy-id");
  EXPECT_EQ(preferences().getString("user_id"), "legacy-id");  // never written

  // An existing device id wins over the old one.
  preferences().setString("user_id", "other");
  UserStore again(preferences(), session_);
  again.load();
  EXPECT_EQ(again.deviceId(), "legacy-id");
}

TEST_F(UserStoreTest, SignInSwitchesTheUserIdAndTellsListenersOnce) {
  UserStore store(preferences(), session_);
  store.load();
  std::vector<std::string> told;
  store.userIdChanges().signalChanged().connect([&](const std::string& id) { told.push_back(id); });

  store.syncWithAuth();  // nothing changed
  session_.userId = "account-1";
  store.syncWithAuth();
  store.syncWithAuth();
  EXPECT_EQ(store.userId(), "account-1");
  EXPECT_TRUE(store.hasAccount());
  EXPECT_EQ(told, std::vector<std::string>{"account-1"});

  session_.userId.reset();
  store.syncWithAuth();
  EXPECT_EQ(store.userId(), store.deviceId());
  EXPECT_FALSE(store.hasAccount());
  EXPECT_EQ(told, (std::vector<std::string>{"account-1", store.deviceId()}));
}

TEST_F(UserStoreTest, AFailingOrEmptySessionCountsAsNoAccount) {
  UserStore store(preferences(), session_);
  session_.fails = true;
  store.load();
  EXPECT_FALSE(store.hasAccount());
  EXPECT_EQ(store.userId(), store.deviceId());

  session_.fails = false;
  session_.userId = "";
  store.syncWithAuth();
  EXPECT_FALSE(store.hasAccount());
  EXPECT_EQ(store.userId(), store.deviceId());
}

TEST_F(UserStoreTest, ACorruptPreferencesFileMeansANewDeviceId) {
  preferences().setString("device_id", "old-device");
  std::ofstream(directory_ / "preferences.json") << "{ broken";
  restart();
  UserStore store(preferences(), session_);
  store.load();
  EXPECT_NE(store.deviceId(), "old-device");
  EXPECT_FALSE(store.deviceId().empty());
  EXPECT_EQ(log_.entries->size(), 1u);  // the warning about the set-aside file
}

}  // namespace
}  // namespace melliwax
