/*
 * Checks which id a UserStore reports as the owner of rows: the signed-in account's, or else a
 * device id kept both in the preferences file and in the timer_settings table. The tests put
 * different contents into the file, the database and the fake session, call load() and then
 * settleDeviceId(), and compare the store with both kept copies. Many then let a GardenRepository
 * make the default garden, which takes its owner from the store through a callback. A default
 * garden with an unexpected or second owner therefore shows that the identity was lost between
 * starts.
 */
#include "services/user_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "models/record_values.h"
#include "recording_log.h"
#include "services/garden_repository.h"
#include "services/powersync/schema.h"
#include "temp_database.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using testing::RecordingLogger;
using testing::TempDatabase;
using testing::TempDir;

// Stands in for the backend client's session.
class FakeSession final : public AccountSession {
 public:
  // The failure is checked first, so a set `fails` throws even when `userId` holds an account.
  std::optional<std::string> currentUserId() override {
    if (fails) throw std::runtime_error("backend not initialised");
    return userId;
  }

  std::optional<std::string> userId;
  bool fails = false;
};

// Used with regex_match, which must match the whole string, so no anchors are needed. The 7
// opening the third group is the version digit of a UUID; upper-case digits do not match.
const std::regex kVersion7Uuid("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}");

// Reads the database's copy with plain SQL, so a check does not depend on what the store itself
// reports.
std::optional<std::string> databaseDeviceId(TempDatabase& database) {
  return firstStringValue(database.db().rawQuery("SELECT value FROM timer_settings WHERE id = 'device_id'"));
}

// Gives one entry per default garden, not per distinct owner. Comparing with a one-element vector
// thus also proves that there is exactly one such garden.
std::vector<std::string> defaultGardenOwners(TempDatabase& database) {
  std::vector<std::string> owners;
  for (const auto& row : database.db().rawQuery("SELECT user_id FROM gardens WHERE is_default = 1")) {
    owners.push_back(requiredText(row, "user_id"));
  }
  return owners;
}

// Inserts the row without a GardenRepository, so a test can choose an owner and a creation time
// that no running store has produced.
void addDefaultGarden(TempDatabase& database, const std::string& owner, std::int64_t createdAt) {
  database.db().insert("gardens", {{"user_id", owner},
                                   {"name", "万花园"},
                                   {"is_default", std::int64_t{1}},
                                   {"created_at", createdAt},
                                   {"sort_order", std::int64_t{0}}});
}

class UserStoreTest : public ::testing::Test {
 protected:
  fs::path preferencesFile() const { return directory_ / "preferences.json"; }
  // The reference is good only until the next restart(), which destroys the object behind it.
  PreferencesStore& preferences() { return *preferences_; }
  void restart() { preferences_ = std::make_unique<PreferencesStore>(preferencesFile(), log_.logger); }
  // A start of the program up to the default garden: the identity, then the database.
  std::unique_ptr<UserStore> start(TempDatabase& database) {
    restart();
    auto store = std::make_unique<UserStore>(preferences(), session_);
    store->load();
    // Settling can still change the user id, as the damaged-file test shows, so it has to come
    // before the garden is made. Otherwise the garden could belong to an id that is about to be
    // dropped.
    store->settleDeviceId(database.db());
    // The lambdas capture locals by reference. That holds because the repository is a temporary
    // that is gone at the end of this statement.
    GardenRepository([&database] { return database.db(); }, [&store] { return store->userId(); },
                     Clock::system(), debug_)
        .flowerDefaultsIfEmpty();
    return store;
  }

  // Declared before preferences_, whose initializer below already uses the directory and the
  // logger; members are initialized in declaration order.
  TempDir directory_;
  RecordingLogger log_;
  std::unique_ptr<PreferencesStore> preferences_ =
      std::make_unique<PreferencesStore>(preferencesFile(), log_.logger);
  FakeSession session_;
  TempDatabase database_;
  std::ostringstream debug_;
};

TEST_F(UserStoreTest, AFirstStartMakesADeviceIdThatLaterStartsKeep) {
  // Looked at only before start(), which destroys the preferences object this store was
  // constructed with.
  UserStore before(preferences(), session_);
  EXPECT_EQ(before.userId(), "");

  const auto store = start(database_);
  EXPECT_TRUE(std::regex_match(store->deviceId(), kVersion7Uuid));
  EXPECT_EQ(preferences().getString("device_id"), store->deviceId());
  EXPECT_EQ(databaseDeviceId(database_), store->deviceId()) << "kept in the database as well";
  // Signed out, rows belong to the device.
  EXPECT_EQ(store->userId(), store->deviceId());
  EXPECT_FALSE(store->hasAccount());
  EXPECT_EQ(defaultGardenOwners(database_), std::vector<std::string>{store->deviceId()});

  const auto again = start(database_);
  EXPECT_EQ(again->deviceId(), store->deviceId());
  EXPECT_EQ(defaultGardenOwners(database_), std::vector<std::string>{store->deviceId()});
}

TEST_F(UserStoreTest, ThePreferencesIdWinsAndTheDatabaseCopyFollowsIt) {
  preferences().setString("device_id", "kept-id");
  database_.db().insert("timer_settings", {{"id", "device_id"}, {"key", "device_id"}, {"value", "other-id"}});
  const auto store = start(database_);
  EXPECT_EQ(store->deviceId(), "kept-id");
  EXPECT_EQ(databaseDeviceId(database_), "kept-id");
  // Counts by key rather than by id, so a copy added under another row id would give 2 here.
  EXPECT_EQ(
      firstIntValue(database_.db().rawQuery("SELECT COUNT(*) FROM timer_settings WHERE key = 'device_id'")),
      1);
  // The settings table is local-only: the id never goes into the upload queue.
  for (const auto& transaction : testing::drainUploadQueue(database_.database())) {
    // Looks at table names instead of expecting an empty queue, since the start also wrote a
    // default garden to this database.
    for (const auto& entry : transaction.crud) EXPECT_NE(entry.table, "timer_settings");
  }
}

TEST_F(UserStoreTest, TheIdOfAnEarlierVersionBecomesTheDeviceId) {
  preferences().setString("user_id", "legacy-id");
  const auto store = start(database_);
  EXPECT_EQ(store->deviceId(), "legacy-id");
  EXPECT_EQ(preferences().getString("device_id"), "legacy-id");
  EXPECT_EQ(preferences().getString("user_id"), "legacy-id");  // never written
  EXPECT_EQ(databaseDeviceId(database_), "legacy-id");

  // An existing device id wins over the old one.
  preferences().setString("user_id", "other");
  // By now device_id holds "legacy-id" from the first start and user_id holds "other", so the
  // result shows which key takes precedence.
  const auto again = start(database_);
  EXPECT_EQ(again->deviceId(), "legacy-id");
}

TEST_F(UserStoreTest, SignInSwitchesTheUserIdAndTellsListenersOnce) {
  UserStore store(preferences(), session_);
  store.load();
  std::vector<std::string> told;
  // Connected after load(), so the list holds only changes made by the syncWithAuth() calls.
  store.userIdChanges().signalChanged().connect([&](const std::string& id) { told.push_back(id); });

  store.syncWithAuth();  // nothing changed
  session_.userId = "account-1";
  store.syncWithAuth();
  // The account is the same as in the call before, so no signal may follow: three calls so far,
  // one entry in `told`.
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
  // The session throws from here on, and an exception that escaped load() would fail the test.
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

TEST_F(UserStoreTest, ADamagedOrLostPreferencesFileKeepsTheDeviceIdAndItsHistory) {
  // Each case replaces a good file with one kind of damage. The deeply nested one has as many
  // closing as opening brackets, so its depth is the only thing wrong with it.
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: the file is gone
  } cases[] = {
      {"truncated", std::string("{\"device_id\": \"")},
      {"empty", std::string()},
      {"not JSON", std::string("device_id=1")},
      {"not an object", std::string("\"device_id\"")},
      {"a device id of another type", std::string("{\"device_id\": 7}")},
      {"nested too deep", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"removed", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(directory_.path());
    fs::create_directories(directory_.path());
    // A new database for each case keeps gardens and ids of earlier cases out of the owner check.
    TempDatabase database;
    // The store is a temporary that dies with this statement, so the id is copied into a string.
    const std::string id = start(database)->deviceId();

    if (c.content) {
      // The temporary stream is flushed and closed at the end of the statement, so the content is
      // on disk before restart() reads it.
      std::ofstream(preferencesFile(), std::ios::trunc | std::ios::binary) << *c.content;
    } else {
      fs::remove(preferencesFile());
    }
    restart();
    UserStore store(preferences(), session_);
    store.load();
    std::vector<std::string> told;
    store.userIdChanges().signalChanged().connect([&](const std::string& user) { told.push_back(user); });
    // The listener was connected after load(), so `told` shows that settling brought the old id
    // back in one step, without announcing a passing one first.
    store.settleDeviceId(database.db());
    EXPECT_EQ(store.deviceId(), id);
    EXPECT_EQ(store.userId(), id);
    EXPECT_EQ(told, std::vector<std::string>{id}) << "the pages are told of the id once";
    EXPECT_EQ(preferences().getString("device_id"), id) << "written back";
    // The history stays the user's: no second default garden is made.
    GardenRepository([&database] { return database.db(); }, [&store] { return store.userId(); },
                     Clock::system(), debug_)
        .flowerDefaultsIfEmpty();
    EXPECT_EQ(defaultGardenOwners(database), std::vector<std::string>{id});
  }
}

TEST_F(UserStoreTest, ADatabaseMadeBeforeItKeptTheIdGivesItBackFromItsRows) {
  struct Garden {
    std::string owner;
    std::int64_t createdAt;
  };
  struct Case {
    const char* what;
    std::vector<Garden> defaults;
    bool signedIn;
    std::optional<std::string> expected;  // none: a new id
  } cases[] = {
      {"the device's rows", {{"old-device", 1000}}, false, "old-device"},
      // An account that signed out left its default garden; the device made its own since.
      {"an account's rows beside the device's",
       {{"account-1", 1000}, {"old-device", 5000}},
       false,
       "old-device"},
      // Signed in, the rows belong to the account, not to the device.
      {"signed in", {{"account-1", 1000}}, true, std::nullopt},
      {"no rows", {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that does not exist is no error, which the first round may rely on.
    fs::remove(preferencesFile());
    TempDatabase database;
    for (const auto& garden : c.defaults) addDefaultGarden(database, garden.owner, garden.createdAt);
    // The signed-in case uses the very account that owns the seeded row. Taking the id from the
    // rows there would make the account's id the device id; a new UUID is expected instead.
    session_.userId = c.signedIn ? std::optional<std::string>("account-1") : std::nullopt;

    restart();
    UserStore store(preferences(), session_);
    store.load();
    store.settleDeviceId(database.db());
    if (c.expected) {
      EXPECT_EQ(store.deviceId(), *c.expected);
    } else {
      EXPECT_TRUE(std::regex_match(store.deviceId(), kVersion7Uuid)) << store.deviceId();
    }
    EXPECT_EQ(preferences().getString("device_id"), store.deviceId());
    EXPECT_EQ(databaseDeviceId(database), store.deviceId());
  }
}

TEST_F(UserStoreTest, TwoStartsAtTheSameMomentEndWithOneDeviceIdThatOwnsTheDefaultGarden) {
  // Several rounds, as the starts meet at a different point each time.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(directory_.path());
    fs::create_directories(directory_.path());
    TempDatabase database;
    // A starting gate: both children block reading this pipe and get end of file once no process
    // holds its write end. Each child must therefore close its inherited copy too, or it would
    // wait forever.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::pair<pid_t, int>> starts;
    for (int n = 0; n < 2; ++n) {
      int result[2];
      ASSERT_EQ(::pipe(result), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        char ignored;
        (void)::read(go[0], &ignored, 1);  // both go when the parent closes the pipe
        // Nothing may leave this block, or the child would go on running the parent's test. _exit
        // also skips the destructors of fixture objects copied by the fork. Status 1 means an
        // exception, 2 an incomplete write.
        try {
          PreferencesStore preferences(preferencesFile(), log_.logger);
          UserStore store(preferences, session_);
          store.load();
          // Opens its own connection by path, as a separate program would, instead of using the
          // parent's database object.
          auto own = sync::SyncDatabase::open(database.file(), melliwaxSchema(), testing::kTestDatabaseKey);
          store.settleDeviceId(AppDb(*own));
          GardenRepository([&own] { return AppDb(*own); }, [&store] { return store.userId(); },
                           Clock::system(), debug_)
              .flowerDefaultsIfEmpty();
          const std::string id = store.userId();
          if (::write(result[1], id.data(), id.size()) != static_cast<ssize_t>(id.size())) ::_exit(2);
        } catch (...) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      ::close(result[1]);
      // The parent's copy of the write end is closed before the next fork, so the read loop below
      // ends when this child exits.
      starts.emplace_back(child, result[0]);
    }
    ::close(go[0]);
    ::close(go[1]);

    std::vector<std::string> ids;
    for (const auto& [child, output] : starts) {
      std::string id;
      char buffer[128];
      for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) id.append(buffer, n);
      ::close(output);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 2u);
    // Two children that wrote nothing would also have equal ids.
    EXPECT_FALSE(ids[0].empty());
    EXPECT_EQ(ids[0], ids[1]);
    // Reads the file anew, since the fixture's current store was made before the children wrote to
    // it.
    restart();
    EXPECT_EQ(preferences().getString("device_id"), ids[0]);
    EXPECT_EQ(databaseDeviceId(database), ids[0]);
    EXPECT_EQ(defaultGardenOwners(database), std::vector<std::string>{ids[0]});
  }
}

}  // namespace
}  // namespace melliwax
