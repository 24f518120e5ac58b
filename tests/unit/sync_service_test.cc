/*
 * Runs the sync service against a local backend and judges it from three sides: the device's own
 * database, SQL on the server, and the service's state, revisions and debug text. Two kinds of
 * time are involved. Network and main loop run in real time, so tests pump the loop with runUntil
 * or settle, while the service's timers move only when a test advances the fake clock. Each test
 * gets an account of its own, and the server is reset after it. A device calls init() before the
 * switch is flipped; a stored switch has to be in the preferences before that call.
 */
#include "services/sync_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "account_fixture.h"
#include "local_backend.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using devbackend::testing::newId;
using nlohmann::json;
using namespace std::chrono_literals;

// Used both to register the account and to sign in, so the two cannot drift apart.
constexpr char kPassword[] = "correct horse 7";

// One installation: its database, account service and sync service against the test program's
// local backend. Timers of the sync service run on the fixture's fake clock.
struct Device : testing::AccountFixture {
  // With false the fixture is told not to seed the default garden, for tests about who creates it
  // and when.
  explicit Device(bool seedDefaultGarden = true) : testing::AccountFixture(true, seedDefaultGarden) {}

  // A failed assertion in here leaves only this helper, not the test that called it. The settling
  // afterwards lets work set off by the new session run before the test goes on.
  void signIn(const std::string& email) {
    ASSERT_TRUE(await<void>([&](auto done) { auth.signIn(email, kPassword, done); }).ok());
    settle();
  }
  void signOut() {
    ASSERT_TRUE(await<void>([&](auto done) { auth.signOut(done); }).ok());
    settle();
  }
  // Needs a session: after a sign-out there is none to read from, so tests that go on past one
  // keep the id in a variable.
  std::string userId() const { return auth.client()->currentSession()->user.id; }
  std::string token() const { return auth.client()->currentSession()->accessToken; }

  // Runs the main loop until `done` holds (false after `limit`).
  static bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the loop is pumped, so one that already holds costs nothing.
    // A timeout is reported only through the result, which the callers therefore assert.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The iteration does not block and returns false when there was nothing to do; the short
      // sleep then keeps the wait from using a full processor.
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  // Lets what is already under way finish.
  static void settle(std::chrono::milliseconds span = 300ms) {
    // Takes the full span even if nothing happens. It is meant for showing that something does not
    // occur, and can show that only for as long as it waits.
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
  }

  // The condition becomes part of the statement, while values go in as arguments.
  std::int64_t localCount(const std::string& where, const SqlArgs& args = {}) {
    return firstIntValue(database.db().rawQuery("SELECT COUNT(*) FROM " + where, args)).value_or(0);
  }
  // Asks the fixture's user provider and not the session, so it works for a signed-out device too.
  std::int64_t defaultGardens() {
    return localCount("gardens WHERE is_default = 1 AND user_id = ?", {users.userId()});
  }
  bool hasLocalGarden(const std::string& id) { return localCount("gardens WHERE id = ?", {id}) == 1; }
  bool debugSays(const std::string& line) { return debug.str().find(line) != std::string::npos; }
  // Each search starts one character after the last match. The text covers the whole life of the
  // device, so this can show that a message was not repeated.
  int debugCount(const std::string& line) {
    const std::string text = debug.str();
    int count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  }

  // Goes through the repository and not through SQL, so the pages' revision is raised as in normal
  // use. The id is the one the repository gave the garden.
  std::string plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    return *gardens.insertGarden(garden).id;
  }

  // A member of the derived struct, so it is built after everything in the fixture it refers to
  // and destroyed before it.
  SyncService sync{preferences, auth, analytics, syncParts()};
};

// Results come back as text, which is why the tests compare counts with strings such as "1".
std::string cloud(const std::string& query) { return LocalBackend::shared().sql(query); }
std::string cloudCount(const std::string& where) { return cloud("SELECT COUNT(*) FROM public." + where); }

class SyncServiceTest : public ::testing::Test {
 protected:
  // Also ends failures that a test has ordered from the server, so they do not reach the next one.
  // Devices are local to the test body and already gone by now.
  void TearDown() override { LocalBackend::shared().post("/__test/reset", "{}"); }
  // Runs for each test, since each gets a new fixture object: the account is registered before the
  // test body starts.
  std::string email = [] {
    const std::string address = devbackend::testing::uniqueEmail("sync");
    LocalBackend::shared().signUp(address, kPassword);
    return address;
  }();
};

TEST_F(SyncServiceTest, SwitchOnWhileSignedOutIsStoredAndStaysDisconnected) {
  Device device;
  device.sync.init();
  // Read after init(), so that only what the switch does is measured.
  const int revision = device.sync.revision().value();
  device.sync.setEnabled(true);
  EXPECT_EQ(device.preferences.getBool("data_sync_enabled"), true);
  EXPECT_TRUE(device.sync.enabled().value());
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  EXPECT_EQ(device.sync.revision().value(), revision + 1);
  // Without an account there is no default garden to wait for, so seeding must not be put off.
  EXPECT_FALSE(device.sync.deferDefaultGardenSeeding());
  EXPECT_EQ(device.eventNames(), std::vector<std::string>{"sync_enabled"});

  // The same value again changes nothing.
  device.sync.setEnabled(true);
  EXPECT_EQ(device.sync.revision().value(), revision + 1);
  // Gives a mistaken connection attempt time to show itself.
  Device::settle();
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
}

TEST_F(SyncServiceTest, SignedInWithTheSwitchOnRowsGoUpAndComeDownAndTheSwitchOrSignOutStopsIt) {
  Device device;
  device.sync.init();
  device.signIn(email);
  const std::string owner = device.userId();
  EXPECT_EQ(device.sync.state().value(), SyncState::off);

  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));

  // Up: a garden and a finished interval, with the garden's counters.
  const std::string garden = device.plant("Thesis");
  const auto now = device.clock.now();
  // A 25-minute interval that ends now, without a flower. It adds a session row and also raises
  // the garden's counters.
  device.gardens.recordSession(now, 25, std::nullopt, garden, now - 25min);
  // Row and counter are separate changes and may arrive one after the other, so the wait covers
  // both.
  ASSERT_TRUE(Device::runUntil([&] {
    return cloudCount("focus_sessions WHERE garden_id = '" + garden + "'") == "1" &&
           cloud("SELECT sessions FROM public.gardens WHERE id = '" + garden + "'") == "1";
  }));
  EXPECT_EQ(cloud("SELECT user_id FROM public.gardens WHERE id = '" + garden + "'"), owner);
  EXPECT_EQ(cloud("SELECT nectar_minutes FROM public.gardens WHERE id = '" + garden + "'"), "25");

  // Down: a garden written by another device.
  const int revision = device.gardens.revision().value();
  const std::string remote = newId();
  // Written straight to the server under the same account, so this device can learn of it only by
  // download.
  const auto reply = LocalBackend::shared().post(
      "/rest/v1/gardens",
      json{{"id", remote}, {"user_id", owner}, {"name", "Remote"}, {"is_default", 0}, {"sessions", 0}}.dump(),
      device.token());
  ASSERT_LT(reply.status, 300) << reply.body;
  ASSERT_TRUE(Device::runUntil([&] { return device.hasLocalGarden(remote); }));
  // Waited for separately because the change notice may follow the moment the row becomes visible.
  ASSERT_TRUE(Device::runUntil([&] { return device.gardens.revision().value() > revision; }));

  // Switch off: nothing goes up any more.
  device.sync.setEnabled(false);
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  EXPECT_EQ(device.preferences.getBool("data_sync_enabled"), false);
  const std::string offline = device.plant("Offline");
  // Longer than the usual settling, to give an upload that should not happen a fair chance to be
  // seen.
  Device::settle(1500ms);
  EXPECT_EQ(cloudCount("gardens WHERE id = '" + offline + "'"), "0");
  EXPECT_EQ(device.sync.state().value(), SyncState::off);

  // On again: the queued garden follows.
  device.sync.setEnabled(true);
  // The change was queued while the switch was off, so nothing has to be written again.
  ASSERT_TRUE(Device::runUntil([&] { return cloudCount("gardens WHERE id = '" + offline + "'") == "1"; }));

  // Sign-out stops syncing but keeps the switch, so the next sign-in reconnects at once.
  device.signOut();
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  EXPECT_TRUE(device.sync.enabled().value());
  const std::string signedOut = device.plant("Signed out");
  Device::settle(1500ms);
  EXPECT_EQ(cloudCount("gardens WHERE id = '" + signedOut + "'"), "0");

  device.signIn(email);
  ASSERT_TRUE(Device::runUntil([&] { return cloudCount("gardens WHERE id = '" + signedOut + "'") == "1"; }));
  // The garden was planted without a session, yet it must arrive under the account that signed in
  // afterwards.
  EXPECT_EQ(cloud("SELECT user_id FROM public.gardens WHERE id = '" + signedOut + "'"), owner);
}

TEST_F(SyncServiceTest, SwitchingOffWhileTheStreamKeepsFailingStopsItsRetries) {
  Device device;
  device.sync.init();
  device.signIn(email);
  // Ordered only after the sign-in, which would otherwise fail too. The count is far more than the
  // test will use up, so the failures last until the reset.
  ASSERT_EQ(LocalBackend::shared()
                .post("/__test/fail-next", json{{"count", 100000}, {"status", 503}}.dump())
                .status,
            200);
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::error; }));

  device.sync.setEnabled(false);
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  // The server is back: a client still retrying would connect now and upload.
  LocalBackend::shared().post("/__test/reset", "{}");
  const std::string garden = device.plant("Not for the cloud");
  Device::settle(1500ms);
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  EXPECT_EQ(cloudCount("gardens WHERE id = '" + garden + "'"), "0");
}

// Keeps the client waiting for its credentials.
class SilentConnector final : public sync::SyncConnector {
 public:
  // Keeps the callback without calling it, so the client stays in its connecting phase for as long
  // as the test likes.
  void fetchCredentials(CredentialsDone done) override { waiting = std::move(done); }
  void invalidateCredentials() override {}
  void uploadData(sync::SyncDatabase&, UploadDone done) override { done(nullptr); }

  // Set once the client has asked for credentials, which is what the test waits for.
  CredentialsDone waiting;
};

TEST_F(SyncServiceTest, SwitchingOffBeforeTheCredentialsArriveIsNoFailure) {
  Device device;
  device.signIn(email);
  auto parts = device.syncParts();
  auto connector = std::make_shared<SilentConnector>();
  // Returns the same object each time, so the test can look into the connector the service is
  // using.
  parts.makeConnector = [connector] { return connector; };
  // A second service beside the device's own, which is left without init() here and so stays out
  // of the way.
  SyncService sync(device.preferences, device.auth, device.analytics, std::move(parts));
  sync.init();
  sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return connector->waiting != nullptr; }));
  EXPECT_EQ(sync.state().value(), SyncState::connecting);

  sync.setEnabled(false);
  Device::settle();
  EXPECT_EQ(sync.state().value(), SyncState::off);
  // Giving up the wait must not be logged as an error. The message reads front() only if the
  // expectation fails, when there is an entry to read.
  EXPECT_TRUE(device.log.entries->empty()) << device.log.entries->front().text;
}

TEST_F(SyncServiceTest, ARecoveryCodeSessionConnectsLikeASignIn) {
  Device device;
  // Set before init(), as after an earlier run; without a session the state still stays off.
  device.preferences.setBool("data_sync_enabled", true);
  device.sync.init();
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  // Planted while nobody is signed in, so its upload below shows that the recovery session led to
  // a connection.
  const std::string signedOut = device.plant("Before recovery");

  ASSERT_TRUE(device.await<void>([&](auto done) { device.auth.sendPasswordResetCode(email, done); }).ok());
  const std::string code = device.mailedCode(email);
  ASSERT_TRUE(device.await<void>([&](auto done) { device.auth.verifyRecoveryCode(code, email, done); }).ok());
  ASSERT_TRUE(Device::runUntil([&] { return cloudCount("gardens WHERE id = '" + signedOut + "'") == "1"; }));
  // The rows written before have to be given to the account before syncing starts, and this line
  // is the trace of that.
  EXPECT_TRUE(device.debugSays("local rows to " + device.userId() + " before sync"));
}

TEST_F(SyncServiceTest, CountersEqualRowsOnBothSidesAfterSync) {
  Device device;
  device.sync.init();
  device.signIn(email);
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));
  const std::string garden = device.plant("Reading");
  Flower flower;
  flower.gardenId = garden;
  flower.title = "Chapter";
  // Three intervals are recorded below against an estimate of two, so the flower must also end up
  // completed.
  flower.estimatedPomodoros = 2;
  const std::string flowerId = *device.gardens.insertFlower(flower).id;
  const auto now = device.clock.now();
  for (int i = 0; i < 3; ++i) device.gardens.recordSession(now, 25, flowerId, garden, now - 25min);
  ASSERT_TRUE(Device::runUntil(
      [&] { return cloudCount("focus_sessions WHERE garden_id = '" + garden + "'") == "3"; }));
  // The session rows alone do not prove that the counter updates made with them have gone up as
  // well.
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));

  // Counted on the server instead of written as a number, so the checks compare counters with
  // rows. On the device the count is a number and is turned into text for the comparison.
  const std::string sessions =
      cloudCount("focus_sessions WHERE garden_id = '" + garden + "' AND is_completed = 1");
  EXPECT_EQ(cloud("SELECT sessions FROM public.gardens WHERE id = '" + garden + "'"), sessions);
  EXPECT_EQ(cloud("SELECT flowers FROM public.gardens WHERE id = '" + garden + "'"),
            cloudCount("flowers WHERE garden_id = '" + garden + "'"));
  EXPECT_EQ(cloud("SELECT completed_pomodoros FROM public.flowers WHERE id = '" + flowerId + "'"),
            cloudCount("focus_sessions WHERE flower_id = '" + flowerId + "' AND is_completed = 1"));
  EXPECT_EQ(cloud("SELECT is_completed FROM public.flowers WHERE id = '" + flowerId + "'"), "1");
  EXPECT_EQ(
      std::to_string(device.localCount("focus_sessions WHERE garden_id = ? AND is_completed = 1", {garden})),
      sessions);
}

TEST_F(SyncServiceTest, AChangeRaisesThePagesRevisionOnceWhetherWrittenHereOrDownloaded) {
  Device device;
  device.sync.init();
  device.signIn(email);
  Device::settle();

  // Written here: the repository raises its revision, the change notice adds nothing.
  int raised = 0;
  // Connected only after sign-in and settling, so that changes from the start-up are not counted.
  device.gardens.revision().signalChanged().connect([&](int) { ++raised; });
  device.plant("Local");
  Device::settle();
  EXPECT_EQ(raised, 1);

  // Settings written by nobody who raises their revision (cleared, restored): raised once.
  int settings = 0;
  device.settingsRevision.signalChanged().connect([&](int) { ++settings; });
  // Plain SQL goes past the code that would raise the revision, leaving the change notice to do
  // it. Two writes in quick succession must still give one raise.
  device.database.database().execute(
      "INSERT INTO timer_settings (id, key, value) VALUES ('x', 'locale', 'en')");
  device.database.database().execute("UPDATE timer_settings SET value = 'zh' WHERE id = 'x'");
  Device::settle();
  EXPECT_EQ(settings, 1);

  // Downloaded: nobody else raises it.
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));
  Device::settle();
  // Set back because the first sync can raise the revision on its own account.
  raised = 0;
  const std::string remote = newId();
  ASSERT_LT(LocalBackend::shared()
                .post("/rest/v1/flowers",
                      json{{"id", remote}, {"user_id", device.userId()}, {"title", "Remote"}}.dump(),
                      device.token())
                .status,
            300);
  ASSERT_TRUE(Device::runUntil([&] { return device.localCount("flowers WHERE id = ?", {remote}) == 1; }));
  Device::settle();
  // At least once and not exactly once: how many commits a download takes is not fixed.
  EXPECT_GE(raised, 1);
}

TEST_F(SyncServiceTest, ADeviceSigningInWaitsForTheAccountsDefaultGardenInsteadOfAddingOne) {
  // The account already syncs from another device, with its default garden in the cloud.
  Device first;
  first.sync.init();
  first.signIn(email);
  first.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return first.sync.state().value() == SyncState::synced; }));
  const std::string owner = first.userId();
  // The second device may only start when the account's garden is on the server; otherwise there
  // would be nothing for it to wait for.
  ASSERT_TRUE(Device::runUntil(
      [&] { return cloudCount("gardens WHERE is_default = 1 AND user_id = '" + owner + "'") == "1"; }));
  const std::string accountGarden =
      cloud("SELECT id FROM public.gardens WHERE is_default = 1 AND user_id = '" + owner + "'");

  // A new installation, signed in with the switch on: start-up leaves the default garden alone.
  Device second(false);
  second.signIn(email);
  // A start-up after an earlier run's sign-in, before the account's data ever arrived.
  second.database.database().execute("DELETE FROM gardens");
  // Empties the queue so that neither the deletion nor anything from the start-up is uploaded
  // later.
  testing::drainUploadQueue(second.database.database());
  second.preferences.setBool("data_sync_enabled", true);
  second.sync.init();
  EXPECT_TRUE(second.sync.deferDefaultGardenSeeding());
  ASSERT_TRUE(Device::runUntil([&] { return second.sync.state().value() == SyncState::synced; }));
  // This message marks the work after the first sync, and from then on seeding is no longer put
  // off.
  ASSERT_TRUE(Device::runUntil([&] { return second.debugSays("Requeued local rows for upload (v2)"); }));
  EXPECT_FALSE(second.sync.deferDefaultGardenSeeding());
  // Moves the fake clock past the garden check that comes half a second after a change; the
  // settling then lets its results through.
  second.clock.advance(600ms);
  Device::settle(1000ms);
  // One default garden, and it is the account's. No merge message means that a second one was not
  // created and then removed again.
  EXPECT_EQ(second.defaultGardens(), 1);
  EXPECT_TRUE(second.hasLocalGarden(accountGarden));
  EXPECT_FALSE(second.debugSays("Merged default gardens"));
  EXPECT_FALSE(second.debugSays("First sync is slow"));
  EXPECT_EQ(cloudCount("gardens WHERE user_id = '" + owner + "'"), "1");
}

TEST_F(SyncServiceTest, ASlowFirstSyncGetsTheDefaultGardenAtTwentySecondsAndTheAccountsOneMergesLater) {
  Device device(false);
  device.signIn(email);
  const std::string owner = device.userId();
  // A start-up after an earlier run's sign-in, before the account's data ever arrived.
  device.database.database().execute("DELETE FROM gardens");
  testing::drainUploadQueue(device.database.database());
  // The account's default garden, planted long ago on another device.
  const std::string accountGarden = newId();
  // Sent before the server is told to fail. The creation time of 1000 makes this garden older than
  // any the device plants, which decides the merge at the end.
  ASSERT_LT(LocalBackend::shared()
                .post("/rest/v1/gardens",
                      json{{"id", accountGarden},
                           {"user_id", owner},
                           {"name", "万花园"},
                           {"icon_key", "yard"},
                           {"is_default", 1},
                           {"sessions", 0},
                           {"nectar_minutes", 0},
                           {"flowers", 0},
                           {"sort_order", 0},
                           {"created_at", 1000}}
                          .dump(),
                      device.token())
                .status,
            300);
  device.preferences.setBool("data_sync_enabled", true);
  // Every request to the server fails for now: the stream cannot open.
  ASSERT_EQ(LocalBackend::shared()
                .post("/__test/fail-next", json{{"count", 100000}, {"status", 503}}.dump())
                .status,
            200);
  device.sync.init();
  EXPECT_TRUE(device.sync.deferDefaultGardenSeeding());
  // Real time for several failed attempts. The fake clock stands still meanwhile, so the waiting
  // period has not moved.
  Device::settle(1500ms);
  EXPECT_EQ(device.sync.state().value(), SyncState::error);
  EXPECT_EQ(device.defaultGardens(), 0);

  // Tests the limit from both sides: at 19 seconds there is still no garden, and one more second,
  // 20 in all, brings it.
  device.clock.advance(19s);
  EXPECT_EQ(device.defaultGardens(), 0);
  device.clock.advance(1s);
  EXPECT_TRUE(device.debugSays("First sync is slow, ensuring default garden locally"));
  EXPECT_EQ(device.defaultGardens(), 1);

  // Many failed attempts, one log entry.
  int logged = 0;
  // Counts errors only; entries of other levels may be there as well.
  for (const auto& entry : *device.log.entries) logged += entry.level == LogLevel::error ? 1 : 0;
  EXPECT_EQ(logged, 1);

  // The network returns: the account's garden arrives, and the garden check half a second
  // later keeps the older of the two.
  LocalBackend::shared().post("/__test/reset", "{}");
  // Both default gardens exist on the device until the check runs, which needs the clock to be
  // advanced by more than half a second.
  ASSERT_TRUE(Device::runUntil([&] { return device.hasLocalGarden(accountGarden); }));
  device.clock.advance(600ms);
  Device::settle();
  EXPECT_EQ(device.defaultGardens(), 1);
  EXPECT_TRUE(device.hasLocalGarden(accountGarden));
  EXPECT_TRUE(device.debugSays("Merged default gardens: keep " + accountGarden));
  // The outcome of the merge must reach the server too, leaving one default garden there.
  ASSERT_TRUE(Device::runUntil(
      [&] { return cloudCount("gardens WHERE is_default = 1 AND user_id = '" + owner + "'") == "1"; }));
}

TEST_F(SyncServiceTest, LocalRowsAreOfferedForUploadAtTheFirstSyncAndNotAtTheNext) {
  Device device;
  device.sync.init();
  device.signIn(email);
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.debugSays("Requeued local rows for upload (v2)"); }));
  // The stored number is the version in the message, and it is what keeps the rows from being
  // offered again later.
  EXPECT_EQ(device.preferences.getInt("sync_requeue_version"), 2);

  // Reconnecting brings another first sync, and nothing is offered again.
  device.sync.setEnabled(false);
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));
  Device::settle(500ms);
  // The whole debug text is searched, so the one match is the message from the first connection.
  EXPECT_EQ(device.debugCount("Requeued local rows for upload (v2)"), 1);
}

TEST_F(SyncServiceTest, AnInstallationThatOfferedItsRowsOnceNeverDoesAgain) {
  Device device;
  // Marks the rows as already offered, as an earlier run would have left it.
  device.preferences.setInt("sync_requeue_version", 2);
  device.sync.init();
  device.signIn(email);
  device.sync.setEnabled(true);
  ASSERT_TRUE(Device::runUntil([&] { return device.sync.state().value() == SyncState::synced; }));
  Device::settle(500ms);
  // Searched without the version, so that a message for any version would be found.
  EXPECT_FALSE(device.debugSays("Requeued local rows"));
  // The first sync still saw to the default garden.
  EXPECT_EQ(device.defaultGardens(), 1);
}

TEST_F(SyncServiceTest, ClearingLocalDataEmptiesTheDatabaseButNotTheCloud) {
  Device device;
  device.sync.init();
  device.signIn(email);
  device.sync.setEnabled(true);
  const std::string garden = device.plant("Kept in the cloud");
  ASSERT_TRUE(Device::runUntil([&] { return cloudCount("gardens WHERE id = '" + garden + "'") == "1"; }));

  // The three revisions are read just before the clearing, after the upload has finished.
  const int gardens = device.gardens.revision().value();
  const int settings = device.settingsRevision.value();
  const int own = device.sync.revision().value();
  device.sync.clearLocalData();
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
  EXPECT_EQ(device.localCount("gardens"), 0);
  EXPECT_EQ(device.localCount("timer_settings"), 0);
  // Clearing must not queue its deletions: uploaded later, they would remove the account's rows
  // from the server.
  EXPECT_FALSE(device.database.database().nextCrudTransaction().has_value());
  // Whoever shows gardens or settings has to read them again after the clearing; how often these
  // revisions rise is left open, while the service's own must rise by exactly one.
  EXPECT_GT(device.gardens.revision().value(), gardens);
  EXPECT_GT(device.settingsRevision.value(), settings);
  EXPECT_EQ(device.sync.revision().value(), own + 1);
  EXPECT_EQ(cloudCount("gardens WHERE id = '" + garden + "'"), "1");

  // Unlike a sign-out, this also turns the stored switch off, so a later sign-in would not connect
  // by itself.
  device.sync.stopForAccountDeletion();
  EXPECT_FALSE(device.sync.enabled().value());
  EXPECT_EQ(device.preferences.getBool("data_sync_enabled"), false);
  EXPECT_EQ(device.sync.state().value(), SyncState::off);
}

}  // namespace
}  // namespace melliwax
