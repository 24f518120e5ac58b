/*
 * Runs the upload connector against a local backend, from the queue of local changes to the rows
 * that arrive in the cloud tables. Tests write to the local database in transactions, run upload
 * rounds one at a time, then compare the cloud's rows, the remaining queue and the log. The
 * central rule is which refusals discard a transaction and which leave it queued for another
 * round. The last tests cover the credentials handed to the sync client: the current session's, a
 * renewed one after invalidation, and none without a session or client.
 */
#include "services/powersync/connector.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "account_fixture.h"
#include "local_backend.h"
#include "sync/sync_database.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using devbackend::testing::newId;
using nlohmann::json;

// A signed-in account over a temporary database whose upload queue starts empty, and the
// connector that the sync service would hand to the client.
class UploadConnectorTest : public ::testing::Test, protected testing::AccountFixture {
 protected:
  // Signs in first, because userId comes from the session, and drains the queue last, so that a
  // test's first upload round takes that test's own first transaction.
  void SetUp() override {
    const std::string email = confirmedAccount();
    ASSERT_TRUE(await<void>([&](auto done) { auth.signIn(email, "correct horse 7", done); }).ok());
    userId = auth.client()->currentSession()->user.id;
    testing::drainUploadQueue(database.database());
  }

  // The backend is shared between tests, so a failure armed by one test must not stay behind for
  // the next.
  void TearDown() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  // Runs one upload round to its end; the failure it reported, or null.
  std::exception_ptr upload() {
    bool finished = false;
    std::exception_ptr failure;
    connector->uploadData(database.database(), [&](std::exception_ptr error) {
      failure = error;
      finished = true;
    });
    while (!finished) g_main_context_iteration(nullptr, TRUE);
    return failure;
  }

  // Fetches credentials and waits for the answer in the same way as upload(). The reported error
  // is ignored, so an empty result alone does not tell being signed out from a failed fetch.
  std::optional<sync::SyncCredentials> fetch() {
    bool finished = false;
    std::optional<sync::SyncCredentials> credentials;
    connector->fetchCredentials([&](std::optional<sync::SyncCredentials> fetched, std::exception_ptr) {
      credentials = std::move(fetched);
      finished = true;
    });
    while (!finished) g_main_context_iteration(nullptr, TRUE);
    return credentials;
  }

  // One call is one local transaction, which is also the unit an upload round takes from the
  // queue. Tests rely on this to decide which changes travel together.
  void write(const std::function<void(sync::SqlExecutor&)>& action) {
    database.database().writeTransaction(action);
  }

  // Inserts a garden and returns its fresh id. The owner is a parameter because some tests write
  // under the device id and others under the account id.
  std::string insertGarden(sync::SqlExecutor& tx, const std::string& name, const std::string& owner) {
    const std::string id = newId();
    tx.execute("INSERT INTO gardens (id, user_id, name, is_default, sessions) VALUES (?, ?, ?, 0, 0)",
               {id, owner, name});
    return id;
  }

  // The cloud's value of a column of a row, "" when the row is not there.
  std::string cloud(const std::string& table, const std::string& id, const std::string& column) {
    return LocalBackend::shared().sql("SELECT " + column + " FROM public." + table + " WHERE id = '" + id +
                                      "'");
  }

  bool queueEmpty() { return !database.database().nextCrudTransaction(); }

  // Finds discarded entries by the wording of the log line. If the connector's message changes,
  // this text has to change with it, or the tests expecting no rejection would pass without
  // checking anything.
  std::vector<std::string> rejections() {
    std::vector<std::string> found;
    for (const auto& entry : *log.entries) {
      if (entry.text.find("Upload rejected, discarding ") != std::string::npos) found.push_back(entry.text);
    }
    return found;
  }

  std::string userId;
  // The client is looked up through a function, not stored, and a shared_ptr owns the connector.
  // The initialiser uses clock and log, which exist by then because base classes are constructed
  // before members.
  std::shared_ptr<SupabaseConnector> connector = std::make_shared<SupabaseConnector>(
      [this] { return auth.client(); }, "https://sync.example.org", clock, log.logger);
};

TEST_F(UploadConnectorTest, RowsWrittenUnderTheDeviceIdAreStoredUnderTheAccountAndChangesFollow) {
  std::string id;
  // The row is written locally under the device id; the check after the upload expects the
  // account's id in its place.
  write([&](sync::SqlExecutor& tx) { id = insertGarden(tx, "Thesis", users.deviceId()); });
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", id, "user_id"), userId);
  EXPECT_EQ(cloud("gardens", id, "name"), "Thesis");
  EXPECT_TRUE(queueEmpty());

  // Only the changed column goes up; the owner stays the account.
  write([&](sync::SqlExecutor& tx) { tx.execute("UPDATE gardens SET name = 'Essay' WHERE id = ?", {id}); });
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", id, "name"), "Essay");
  EXPECT_EQ(cloud("gardens", id, "user_id"), userId);

  write([&](sync::SqlExecutor& tx) { tx.execute("DELETE FROM gardens WHERE id = ?", {id}); });
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(LocalBackend::shared().sql("SELECT COUNT(*) FROM public.gardens WHERE id = '" + id + "'"), "0");
  EXPECT_TRUE(queueEmpty());
  EXPECT_TRUE(rejections().empty());
}

TEST_F(UploadConnectorTest, OneTransactionPerRoundAndAnEmptyQueueIsNoFailure) {
  std::string first;
  std::string second;
  write([&](sync::SqlExecutor& tx) { first = insertGarden(tx, "One", userId); });
  // Two separate write calls make two transactions, so the first round must leave "Two" in the
  // queue. The third round finds nothing and must still report success.
  write([&](sync::SqlExecutor& tx) { second = insertGarden(tx, "Two", userId); });
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", first, "name"), "One");
  EXPECT_EQ(cloud("gardens", second, "name"), "");
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", second, "name"), "Two");
  EXPECT_EQ(upload(), nullptr);
}

TEST_F(UploadConnectorTest, ARefusedEntryDropsItsTransactionAndTheEntriesAfterItAreNeverSent) {
  std::string before;
  std::string refused;
  std::string after;
  // Three inserts in one transaction, with the refused one in the middle. The expected result
  // shows that entries are sent in order and not undone as a group: "Kept" stays in the cloud, the
  // orphan is refused, and the last garden never arrives.
  write([&](sync::SqlExecutor& tx) {
    before = insertGarden(tx, "Kept", userId);
    // No owner, and the connector adds none the row does not name: the cloud's table refuses
    // the row (23502, not null).
    refused = newId();
    tx.execute("INSERT INTO flowers (id, title) VALUES (?, 'Orphan')", {refused});
    after = insertGarden(tx, "Never sent", userId);
  });
  std::string next;
  write([&](sync::SqlExecutor& tx) { next = insertGarden(tx, "Next", userId); });

  // A discarded transaction counts as a finished round, so no failure is reported; the log line is
  // the trace it leaves.
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", before, "name"), "Kept");
  EXPECT_EQ(cloud("flowers", refused, "title"), "");
  EXPECT_EQ(cloud("gardens", after, "name"), "");
  const auto logged = rejections();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("PUT flowers/" + refused), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("[ERROR]"), std::string::npos) << logged[0];

  // The queue moved on to the next transaction.
  ASSERT_EQ(upload(), nullptr);
  EXPECT_EQ(cloud("gardens", next, "name"), "Next");
  EXPECT_TRUE(queueEmpty());
}

// One backend reply and its expected outcome: dropped is true when the change must be discarded,
// false when the round must fail and keep it queued.
struct Refusal {
  const char* name;
  json reply;  // for POST /__test/fail-next
  bool dropped;
};

class UploadRefusalTest : public UploadConnectorTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UploadRefusalTest, OnlyDataIntegrityAndPrivilegeRefusalsDropTheChange) {
  std::string id;
  write([&](sync::SqlExecutor& tx) { id = insertGarden(tx, "Refused", userId); });
  // The failure is armed after the local insert and right before the round, so it hits the
  // upload's own request.
  ASSERT_EQ(LocalBackend::shared().post("/__test/fail-next", GetParam().reply.dump()).status, 200);

  const std::exception_ptr failure = upload();
  // Clears any armed failure the round did not use up. Replies with a count of 3 could otherwise
  // also break the retry in the branch below.
  LocalBackend::shared().post("/__test/reset", "{}");
  if (GetParam().dropped) {
    EXPECT_EQ(failure, nullptr);
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(rejections().size(), 1u);
    // An empty name means the row never reached the cloud, although the local queue has already
    // let go of it.
    EXPECT_EQ(cloud("gardens", id, "name"), "");
  } else {
    EXPECT_NE(failure, nullptr);
    EXPECT_TRUE(rejections().empty());
    // Still queued: the next round stores it.
    ASSERT_EQ(upload(), nullptr);
    EXPECT_EQ(cloud("gardens", id, "name"), "Refused");
    EXPECT_TRUE(queueEmpty());
  }
}

// Builds the body for fail-next: count is how many requests are to fail. An empty code leaves the
// field out altogether, which is how the NoCode and ServerDown cases get a reply without any code.
json refusal(int status, const std::string& code, int count = 1) {
  json body = {{"message", "refused"}};
  if (!code.empty()) body["code"] = code;
  return {{"count", count}, {"status", status}, {"body", body}};
}

// The code decides, not the HTTP status: with 403, 42501 drops the change while 42502 keeps it,
// and with 400, 22P02 drops it while PGRST204 does not. "223456" starts with 22 but has six
// characters, so it does not count as class 22.
INSTANTIATE_TEST_SUITE_P(
    Codes, UploadRefusalTest,
    ::testing::Values(Refusal{"InvalidText", refusal(400, "22P02"), true},
                      Refusal{"ValueTooLong", refusal(400, "22001"), true},
                      Refusal{"UniqueViolation", refusal(409, "23505"), true},
                      Refusal{"ForeignKey", refusal(409, "23503"), true},
                      Refusal{"InsufficientPrivilege", refusal(403, "42501"), true},
                      Refusal{"UndefinedTable", refusal(404, "42P01"), false},
                      Refusal{"OtherPrivilegeClass", refusal(403, "42502"), false},
                      Refusal{"LongerThanAClass", refusal(400, "223456"), false},
                      Refusal{"RestLayerCode", refusal(400, "PGRST204"), false},
                      Refusal{"NoCode", refusal(400, ""), false},
                      Refusal{"ServerDown", refusal(503, "", 3), false},
                      Refusal{"CutConnection", json{{"count", 3}, {"status", 200}, {"drop", true}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FatalUploadCodes, ClassesTwentyTwoAndTwentyThreeAndInsufficientPrivilege) {
  // A fatal code is either exactly 42501 or five characters long starting with 22 or 23. The
  // second list probes the edges: "2250" is too short, "225001" too long, and "x22000" has the
  // class in the wrong place.
  for (const char* code : {"22000", "22P02", "23505", "23502", "42501"})
    EXPECT_TRUE(isFatalUploadCode(code)) << code;
  for (const char* code : {"", "2250", "225001", "24000", "42500", "42P01", "PGRST301", "x22000"})
    EXPECT_FALSE(isFatalUploadCode(code)) << code;
}

TEST_F(UploadConnectorTest, CredentialsAreTheCurrentSessionsAndNoneWhileSignedOut) {
  // A copy, so the old tokens can still be compared after the session has been renewed.
  const auto session = *auth.client()->currentSession();
  auto credentials = fetch();
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->endpoint, "https://sync.example.org");
  EXPECT_EQ(credentials->token, session.accessToken);
  EXPECT_EQ(credentials->userId, userId);
  EXPECT_EQ(credentials->expiresAt, session.expiresAt);

  // A refused token: the next fetch waits for the renewed session.
  connector->invalidateCredentials();
  credentials = fetch();
  const auto renewed = *auth.client()->currentSession();
  // The refresh token is compared to prove that a renewal took place, and the next check that the
  // new access token is the one handed out.
  EXPECT_NE(renewed.refreshToken, session.refreshToken);
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->token, renewed.accessToken);

  // Signing out ends the session, and the same connector must then give no credentials without
  // being rebuilt.
  ASSERT_TRUE(await<void>([&](auto done) { auth.signOut(done); }).ok());
  EXPECT_FALSE(fetch().has_value());
}

TEST(UploadConnectorWithoutBackend, NoClientMeansNoCredentials) {
  // Declared before the connector because the connector's lambda refers to it and must not outlive
  // it.
  testing::AccountFixture unavailable(false);
  auto connector = std::make_shared<SupabaseConnector>([&] { return unavailable.auth.client(); }, "https://x",
                                                       unavailable.clock, unavailable.log.logger);
  // Invalidating must also work when there is no client to renew a session with.
  connector->invalidateCredentials();
  bool answered = false;
  connector->fetchCredentials(
      [&](std::optional<sync::SyncCredentials> credentials, std::exception_ptr error) {
        EXPECT_FALSE(credentials.has_value());
        EXPECT_EQ(error, nullptr);
        answered = true;
      });
  // No main loop runs here, so the callback has to come before fetchCredentials returns. Having no
  // client is reported as empty credentials without an error.
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace melliwax
