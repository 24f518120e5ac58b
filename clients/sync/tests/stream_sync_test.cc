// The stream client against the local backend: rows arriving from another device, the
// server's stream faults, the apply gate, tokens, retries and large ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stream_harness.h"
#include "temp_store.h"

namespace melliwax::sync::testing {
namespace {

using ::testing::HasSubstr;

// Only some columns are filled; the integer sessions lets a test check that a number arrives as a
// number.
Json garden(const Account& account, const std::string& id, const std::string& name) {
  return {{"id", id}, {"user_id", account.userId}, {"name", name}, {"sessions", 3}, {"is_default", 0}};
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is shared by the whole program, so faults are cleared before a test as well as
    // after it.
    setSyncFaults({});
    account_ = Account::signUp();
    connector_ = std::make_shared<TestConnector>(account_);
    SyncStreamOptions options;
    // Short pauses let a test go through several failed attempts well within runUntil's 30
    // seconds.
    options.retryDelay = std::chrono::milliseconds(200);
    options.uploadThrottle = std::chrono::milliseconds(20);
    options.log = [this](const std::string& message) { logged_.push_back(message); };
    client_ = std::make_unique<SyncStreamClient>(store_.database(), loop_.poster(), options);
    // Every status is kept, so a test can still find an error that a later status has replaced.
    statuses_ = client_->onStatus([this](const SyncStatus& status) { seen_.push_back(status); });
  }

  void TearDown() override {
    // The client must go first: its callbacks write to logged_ and seen_, which are declared after
    // client_ and would otherwise be destroyed before it.
    client_.reset();
    setSyncFaults({});
  }

  SyncDatabase& db() { return store_.database(); }
  // Row ids are global on the server: each test's rows get its account's mark.
  std::string id(const std::string& local) const { return local + "-" + account_.userId; }

  // Waits for the answer to connect() itself, not for a first sync; tests that need rows wait for
  // those separately.
  void connect() {
    bool done = false;
    client_->connect(connector_, [&done](std::exception_ptr error) {
      EXPECT_FALSE(error);
      done = true;
    });
    ASSERT_TRUE(loop_.runUntil([&done] { return done; }));
  }

  std::optional<std::string> localName(const std::string& id) {
    const auto value = scalar(db(), "SELECT name FROM gardens WHERE id = ?", {id});
    // A missing row and a row with a null name both give nullopt.
    if (std::holds_alternative<std::nullptr_t>(value)) return std::nullopt;
    return std::get<std::string>(value);
  }

  // Runs the loop until the garden has that name (none: is absent).
  bool waitForName(const std::string& id, const std::optional<std::string>& name) {
    return loop_.runUntil([&] { return localName(id) == name; });
  }

  // Searches the whole history, not just the latest status. An empty part matches any download
  // error, which is how a test asks whether there was one at all.
  bool sawDownloadError(const std::string& part) {
    for (const auto& status : seen_) {
      if (status.downloadError && status.downloadError->find(part) != std::string::npos) return true;
    }
    return false;
  }

  MainLoop loop_;
  TempStore store_;
  Account account_;
  std::shared_ptr<TestConnector> connector_;
  std::unique_ptr<SyncStreamClient> client_;
  std::vector<std::string> logged_;
  std::vector<SyncStatus> seen_;
  ChangeSubscription statuses_;
};

TEST_F(StreamTest, CloudRowsArriveAreReplacedAndRemovedWithoutEnteringTheUploadQueue) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  cloudUpsert(account_, "gardens", garden(account_, id("g2"), "Home"));
  cloudUpsert(
      account_, "flowers",
      Json{{"id", id("f1")}, {"user_id", account_.userId}, {"garden_id", id("g1")}, {"title", "Read"}});
  std::vector<std::set<std::string>> changes;
  // Listening starts before connect(), so the first recorded change is the first one the stream
  // applied.
  auto listening =
      db().onChange([&changes](const std::set<std::string>& tables) { changes.push_back(tables); });
  connect();

  // Only g2 is waited for; the other rows are checked at once because they belong to the same
  // checkpoint.
  ASSERT_TRUE(waitForName(id("g2"), "Home"));
  EXPECT_EQ(localName(id("g1")), "Work");
  EXPECT_EQ(scalar(db(), "SELECT title FROM flowers WHERE id = ?", {id("f1")}),
            SqlValue(std::string("Read")));
  EXPECT_EQ(scalar(db(), "SELECT sessions FROM gardens WHERE id = ?", {id("g1")}), SqlValue(std::int64_t{3}));
  EXPECT_TRUE(client_->status().hasSynced);
  EXPECT_TRUE(client_->connected());
  // One transaction for the whole checkpoint.
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front(), (std::set<std::string>{"flowers", "gardens"}));

  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Study"));
  cloudDelete(account_, "gardens", id("g2"));
  // The removal and the new name may come in separate checkpoints, so each gets its own wait.
  ASSERT_TRUE(waitForName(id("g2"), std::nullopt));
  ASSERT_TRUE(waitForName(id("g1"), "Study"));
  // Rows written by the stream must not count as local changes, or they would be sent straight
  // back to the cloud.
  EXPECT_FALSE(db().nextCrudTransaction());
  EXPECT_EQ(connector_->uploads, 0);
}

TEST_F(StreamTest, ALocalWriteIsUploadedAndAcknowledgedAndTheRowStays) {
  connect();
  ASSERT_TRUE(loop_.runUntil([this] { return client_->status().hasSynced; }));
  db().execute("INSERT INTO gardens (id, user_id, name) VALUES (?, ?, 'Mine')", {id("g1"), account_.userId});
  // An empty queue is not enough: the stored target must also have moved off the largest int64,
  // which shows that the upload was given a write checkpoint.
  ASSERT_TRUE(loop_.runUntil([this] {
    return countRows(db(), "upload_queue") == 0 &&
           scalar(db(), "SELECT value FROM sync_kv WHERE key = 'target_write_checkpoint'") !=
               SqlValue(std::string("9223372036854775807"));
  }));
  EXPECT_EQ(cloudRows(account_, "gardens").size(), 1u);
  // The acknowledged checkpoint comes back and is applied: the row is the server's now.
  ASSERT_TRUE(loop_.runUntil(
      [this] { return countRows(db(), "sync_oplog WHERE row_id = '" + id("g1") + "'") == 1; }));
  // Leaves time for a late apply that would wrongly remove or change the row.
  loop_.runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(localName(id("g1")), "Mine");
  EXPECT_EQ(countRows(db(), "sync_updated_row"), 0);
}

TEST_F(StreamTest, ABacklogOfLocalTransactionsGoesOutInOneRunWhateverThePauseBetweenRuns) {
  SyncStreamOptions options;
  // If the pause applied between transactions, the second would wait an hour and the 30-second
  // limit would fail the test.
  options.uploadThrottle = std::chrono::hours(1);
  // The replacement has no log or status listener, so seen_ and logged_ record nothing from it.
  client_ = std::make_unique<SyncStreamClient>(store_.database(), loop_.poster(), options);
  connector_->oneTransactionPerCall = true;
  // Each execute is a transaction of its own, so with one transaction per call the backlog takes
  // exactly three uploads.
  for (const char* local : {"g1", "g2", "g3"}) {
    db().execute("INSERT INTO gardens (id, user_id, name) VALUES (?, ?, 'Offline')",
                 {id(local), account_.userId});
  }
  connect();
  ASSERT_TRUE(loop_.runUntil([this] { return countRows(db(), "upload_queue") == 0; }))
      << connector_->uploads << " of 3 transactions went out";
  EXPECT_EQ(connector_->uploads, 3);
  EXPECT_EQ(cloudRows(account_, "gardens").size(), 3u);
}

// One fault to switch on in the backend and how the client should take it: carry on silently, or
// report an error and recover once the fault is lifted.
struct FaultCase {
  const char* name;
  Json faults;
  // Whether the stream cannot complete a checkpoint while the fault is on.
  bool breaksStream;
  const char* error;  // part of the download error it shows, when it breaks the stream
};

class StreamFaultTest : public StreamTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StreamFaultTest, RowsArriveOnceWhateverTheStreamDid) {
  const FaultCase& fault = GetParam();
  // The names hold multi-byte characters, so a line split across chunks may also be cut inside a
  // character.
  for (int i = 0; i < 5; ++i) {
    cloudUpsert(account_, "gardens",
                garden(account_, id("g" + std::to_string(i)), "名前 " + std::to_string(i)));
  }
  // Set before connect(), so that the very first stream meets the fault.
  setSyncFaults(fault.faults);
  connect();
  // A breaking fault stays on until its error has been seen, so the empty table is checked before
  // any good stream could fill it. Lifting it then lets the client's own retry bring the rows,
  // without a second connect().
  if (fault.breaksStream) {
    ASSERT_TRUE(loop_.runUntil([&] { return sawDownloadError(fault.error); }));
    EXPECT_EQ(countRows(db(), "gardens"), 0) << "nothing is applied from a broken stream";
    setSyncFaults({});
  }
  // The last row written is the one to wait for; by then all five should be present.
  ASSERT_TRUE(waitForName(id("g4"), "名前 4"));
  EXPECT_EQ(countRows(db(), "gardens"), 5);
  // Every op stored once: a resumed download does not repeat what it already had.
  EXPECT_EQ(countRows(db(), "sync_oplog"), 5);
  EXPECT_EQ(countRows(db(), "sync_bucket"), 1);
  // A harmless fault must leave no trace: an unknown line is skipped, not reported, and the empty
  // part here matches any error.
  if (!fault.breaksStream) {
    EXPECT_FALSE(sawDownloadError(""));
  }
}

// The last argument turns each case's name into part of the test's name, so names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, StreamFaultTest,
    ::testing::Values(FaultCase{"LinesSplitAcrossChunks", {{"split_lines", true}}, false, ""},
                      FaultCase{"UnknownLine", {{"unknown_line", true}}, false, ""},
                      FaultCase{"MalformedLine", {{"malformed_line", true}}, true, "not valid JSON"},
                      FaultCase{"CutMidData", {{"drop_mid_data", true}}, true, "transfer"},
                      FaultCase{
                          "DiffBeforeCheckpoint", {{"diff_first", true}}, true, "before any checkpoint"},
                      FaultCase{"WrongChecksum", {{"wrong_checksum", true}}, true, "checksum mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTest, AMismatchedBucketIsDroppedAndDownloadedAgainFromItsStart) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  setSyncFaults({{"wrong_checksum", true}});
  connect();
  // No posted task runs between this wait and the two counts, so they see the store as the failure
  // left it. With the bucket and its ops gone, g1 can only come back through a fresh download.
  ASSERT_TRUE(loop_.runUntil([this] { return sawDownloadError("checksum mismatch"); }));
  EXPECT_EQ(countRows(db(), "sync_bucket"), 0);
  EXPECT_EQ(countRows(db(), "sync_oplog"), 0);
  setSyncFaults({});
  ASSERT_TRUE(waitForName(id("g1"), "Work"));
}

TEST_F(StreamTest, ALocalChangeIsNotOverwrittenUntilTheServerHasSeenIt) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Cloud"));
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Cloud"));

  // Set after the first sync, so only the acknowledgement of the update below is held back.
  setSyncFaults({{"hold_write_checkpoints", true}});
  db().execute("UPDATE gardens SET name = 'Local' WHERE id = ?", {id("g1")});
  // Uploaded, but the acknowledgement is held back.
  ASSERT_TRUE(
      loop_.runUntil([this] { return countRows(db(), "upload_queue") == 0 && connector_->uploads > 0; }));
  // g2 is the probe. Its op reaching sync_oplog proves that the newer data was downloaded, so its
  // absence from gardens shows that applying was held back, not that nothing came.
  cloudUpsert(account_, "gardens", garden(account_, id("g2"), "Other device"));
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Cloud again"));
  ASSERT_TRUE(loop_.runUntil(
      [this] { return countRows(db(), "sync_oplog WHERE row_id = '" + id("g2") + "'") == 1; }));
  // Gives a wrong apply time to show before the two checks.
  loop_.runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(localName(id("g1")), "Local");
  // g2 has no local change of its own, yet it waits as well: the checkpoint is held back as a
  // whole.
  EXPECT_EQ(localName(id("g2")), std::nullopt);

  setSyncFaults({});
  ASSERT_TRUE(waitForName(id("g2"), "Other device"));
  // The cloud's write to g1 came after the upload of 'Local', so it is the later value and wins
  // once applying resumes.
  EXPECT_EQ(localName(id("g1")), "Cloud again");
}

TEST_F(StreamTest, AResumedStreamAsksOnlyForWhatCameAfterTheLastCheckpoint) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Work"));
  // Read before disconnecting, to compare with the position after the second stream.
  const auto lastOp = scalar(db(), "SELECT last_op FROM sync_bucket");
  client_->disconnect();
  EXPECT_FALSE(client_->connected());
  cloudUpsert(account_, "gardens", garden(account_, id("g2"), "Home"));
  connect();
  ASSERT_TRUE(waitForName(id("g2"), "Home"));
  // One op for each garden; a download repeated from the start could have stored g1's op again.
  EXPECT_EQ(countRows(db(), "sync_oplog"), 2);
  EXPECT_GT(std::get<std::int64_t>(scalar(db(), "SELECT last_op FROM sync_bucket")),
            std::get<std::int64_t>(lastOp));
}

TEST_F(StreamTest, ARefusedTokenIsFetchedAgain) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  // Comes after the upsert, which would otherwise take the refusal itself. The one failure is then
  // spent on the client's first request, so the token refresh that follows is not refused.
  failNext(1, 401);
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Work"));
  EXPECT_EQ(connector_->invalidations, 1);
  // One fetch for the refused token and one for its replacement.
  EXPECT_EQ(connector_->fetches, 2);
  EXPECT_TRUE(sawDownloadError("401"));
}

class RetryTest : public StreamTest, public ::testing::WithParamInterface<int> {};

TEST_P(RetryTest, AnUnavailableServiceIsTriedAgainWithTheSameToken) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  // Two refusals and then success, so the client must keep trying after a retry that failed too.
  failNext(2, GetParam());
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Work"));
  EXPECT_TRUE(sawDownloadError(std::to_string(GetParam())));
  // A busy or failing server says nothing against the token, so it is neither fetched again nor
  // invalidated.
  EXPECT_EQ(connector_->fetches, 1);
  EXPECT_EQ(connector_->invalidations, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RetryTest, ::testing::Values(429, 500, 503));

TEST_F(StreamTest, DisconnectAndClearEmptiesTheDatabase) {
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Work"));
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Work"));
  // A row in a local-only table, which shows that clearing covers more than the synced tables.
  db().execute("INSERT INTO timer_settings (id, key, value) VALUES ('locale', 'locale', 'en')");
  client_->disconnectAndClear();
  for (const char* table : {"gardens", "timer_settings", "sync_bucket", "sync_oplog", "upload_queue"}) {
    EXPECT_EQ(countRows(db(), table), 0) << table;
  }
  EXPECT_FALSE(client_->status().hasSynced);
  EXPECT_FALSE(client_->connected());
  // Nothing of the stopped stream arrives afterwards.
  cloudUpsert(account_, "gardens", garden(account_, id("g2"), "Late"));
  // Longer than the 200 ms retry delay, so a retry left pending by the stopped stream would have
  // had time to run.
  loop_.runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(countRows(db(), "gardens"), 0);
}

// These move the server's clock and push its op ids near the top of the int64 range for the
// rest of the program; the tests after them run so as well.
TEST_F(StreamTest, AnExpiringTokenIsRenewedAndAnExpiredOneFetchedAgain) {
  connect();
  ASSERT_TRUE(loop_.runUntil([this] { return client_->status().hasSynced; }));
  // Twenty seconds before expiry the server warns; the client renews and reopens at once.
  advanceServerClock(3600 - 25);
  ASSERT_TRUE(loop_.runUntil([this] { return connector_->fetches == 2; }));
  // Renewing after a warning is not a refusal, so nothing is invalidated.
  EXPECT_EQ(connector_->invalidations, 0);
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "After renewal"));
  ASSERT_TRUE(waitForName(id("g1"), "After renewal"));

  // Past expiry of the renewed token the stream ends with 0; the token is fetched again.
  advanceServerClock(3600 + 60);
  // Lower bounds, because the number of attempts around the expiry depends on timing.
  ASSERT_TRUE(loop_.runUntil([this] { return connector_->invalidations >= 1 && connector_->fetches >= 3; }));
  cloudUpsert(account_, "gardens", garden(account_, id("g2"), "After expiry"));
  ASSERT_TRUE(waitForName(id("g2"), "After expiry"));
}

TEST_F(StreamTest, OpIdsAndWriteCheckpointsAboveTwoToTheFiftyThreeKeepEveryDigit) {
  // The next op id is then 9223372036854775001. Doubles of that size lie 1024 apart, so a detour
  // through one would give 9223372036854774784.
  backend().sql("select setval('sync.op_ids', 9223372036854775000)");
  cloudUpsert(account_, "gardens", garden(account_, id("g1"), "Big"));
  connect();
  ASSERT_TRUE(waitForName(id("g1"), "Big"));
  EXPECT_EQ(scalar(db(), "SELECT last_op FROM sync_bucket"), SqlValue(std::int64_t{9223372036854775001}));

  // Seeds this account and client with 2^53 + 1 = 9007199254740993, the first whole number a
  // double cannot hold. It must be in place before the update, whose upload then gets
  // 9007199254740994.
  backend().sql("insert into sync.write_checkpoints values ('" + account_.userId + "', '" + db().clientId() +
                "', 9007199254740993)");
  db().execute("UPDATE gardens SET name = 'Bigger' WHERE id = ?", {id("g1")});
  ASSERT_TRUE(loop_.runUntil([this] {
    return scalar(db(), "SELECT value FROM sync_kv WHERE key = 'target_write_checkpoint'") ==
           SqlValue(std::string("9007199254740994"));
  }));
  // The target is set by the upload, the last seen value by the stream; both paths must keep every
  // digit, so each is waited for.
  ASSERT_TRUE(loop_.runUntil([this] {
    return scalar(db(), "SELECT value FROM sync_kv WHERE key = 'last_seen_write_checkpoint'") ==
           SqlValue(std::string("9007199254740994"));
  }));
  EXPECT_EQ(localName(id("g1")), "Bigger");
}

}  // namespace
}  // namespace melliwax::sync::testing
