// Kill -9 of a syncing program at random moments of a download and of an upload, each time
// restarting it on the same database: afterwards nothing may be lost, doubled or half
// applied. The moments come from a seeded generator; the seed is printed, and SYNC_KILL_SEED
// draws the same data and moments again (where they land still depends on timing). The
// figures (where the kills landed, rows, times) are printed as "[figures]".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

#include "local_backend.h"
#include "local_history.h"
#include "row_sets.h"
#include "server_writes.h"
#include "services/powersync/schema.h"
#include "sync/sync_database.h"
#include "sync_child.h"
#include "temp_database.h"
#include "temp_dir.h"

namespace melliwax::testing {
namespace {

using devbackend::testing::LocalBackend;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kKills = 10;
constexpr char kPassword[] = "correct horse 7";
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kFinishLimit = std::chrono::seconds(240);

std::int64_t elapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
}

std::uint32_t chosenSeed() {
  if (const char* given = std::getenv("SYNC_KILL_SEED")) return static_cast<std::uint32_t>(std::stoul(given));
  return std::random_device{}();
}

struct TestAccount {
  std::string email;
  std::string userId;
};

class SyncKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = chosenSeed();
    random_.seed(seed_);
    std::cout << "[figures] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << " seed "
              << seed_ << " (SYNC_KILL_SEED=" << seed_ << " repeats it)" << std::endl;
    setenv("SYNC_KILL_PASSWORD", kPassword, 1);
    setenv("SYNC_KILL_DATABASE_KEY", kTestDatabaseKey, 1);
  }

  TestAccount newAccount() {
    const std::string email = devbackend::testing::uniqueEmail("kill");
    const auto session = LocalBackend::shared().signUp(email, kPassword);
    return {email, session.at("user").at("id").get<std::string>()};
  }

  std::unique_ptr<SyncChild> startChild(const std::filesystem::path& database, const TestAccount& account) {
    const auto& backend = LocalBackend::shared();
    return std::make_unique<SyncChild>(database, backend.url(), backend.key(), account.email);
  }

  milliseconds randomWithin(std::int64_t limitMs) {
    return milliseconds(
        std::uniform_int_distribution<std::int64_t>(0, std::max<std::int64_t>(limitMs, 1))(random_));
  }

  std::uint32_t seed_ = 0;
  std::mt19937 random_;
  TempDir directory_;
};

// --- download ---

// The index of the snapshot the rows equal, or -1.
int matchingSnapshot(const std::vector<RowSet>& snapshots, const RowSet& rows) {
  for (int index = static_cast<int>(snapshots.size()) - 1; index >= 0; --index) {
    if (snapshots[index] == rows) return index;
  }
  return -1;
}

TEST_F(SyncKillTest, KilledDownloadsResumeToExactlyTheServersRows) {
  const auto started = Clock::now();
  const TestAccount account = newAccount();
  seedServer(account.userId, 20, 6000, 4000);
  // The states the tables may be in: none of the server's rows yet, then the server's rows
  // after each of its changes.
  std::vector<RowSet> snapshots{RowSet{}, serverRows(account.userId)};
  const std::size_t seeded = snapshots.back().size();

  // An uninterrupted first sync on a database of its own: the time it takes is the span the
  // first kills are spread over.
  std::int64_t fullSyncMs = 0;
  {
    const std::int64_t lastOp = serverLastOp(account.userId);
    auto child = startChild(directory_ / "uninterrupted.db", account);
    ASSERT_TRUE(child->waitFor([](const ChildStatus& s) { return s.connected; }, kStartLimit));
    const auto connected = Clock::now();
    ASSERT_TRUE(child->waitFor(
        [lastOp](const ChildStatus& s) { return s.applied >= lastOp && !s.downloading; }, kFinishLimit));
    fullSyncMs = elapsedMs(connected);
    EXPECT_EQ(child->terminate(), 0);
    EXPECT_TRUE(
        differingKeys(readLocalState(directory_ / "uninterrupted.db").rows, snapshots.back()).empty());
  }

  const auto database = directory_ / "killed.db";
  // The spans the kills are drawn from, each as long as the last download of its kind took.
  std::int64_t restartWindow = fullSyncMs;
  std::int64_t roundWindow = fullSyncMs / 2;
  int duringDownload = 0;
  int whileArriving = 0;
  // After each kill the tables held no server rows, an older server state or the newest one.
  int heldNothing = 0;
  int heldOlder = 0;
  std::ostringstream moments;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    const std::string salt = std::to_string(seed_) + "-" + std::to_string(kill);
    auto child = startChild(database, account);
    ASSERT_TRUE(child->waitFor([](const ChildStatus& s) { return s.connected; }, kStartLimit));
    // The first half of the kills strike whatever a restart has to do: the first download,
    // resumed again and again, with a change of the server arriving on top every other round.
    // The second half let the child catch up first and strike the download of one round of
    // changes, so that an older state is what must survive.
    const bool onTopOfSynced = kill >= kKills / 2;
    if (onTopOfSynced) {
      const std::int64_t current = serverLastOp(account.userId);
      ASSERT_TRUE(child->waitFor(
          [current](const ChildStatus& s) { return s.applied >= current && !s.downloading; }, kFinishLimit));
    }
    const auto from = Clock::now();
    std::int64_t& window = onTopOfSynced ? roundWindow : restartWindow;
    const milliseconds moment = randomWithin(window);
    if (onTopOfSynced) {
      changeServer(account.userId, salt, kill);
      snapshots.push_back(serverRows(account.userId));
    } else if (kill % 2 == 1) {
      child->runFor(randomWithin(moment.count() / 2));
      changeServer(account.userId, salt, kill);
      snapshots.push_back(serverRows(account.userId));
    }
    const std::int64_t lastOp = serverLastOp(account.userId);
    std::int64_t caughtUpMs = -1;
    const auto left = [&] { return moment - std::chrono::duration_cast<milliseconds>(Clock::now() - from); };
    if (child->waitFor([lastOp](const ChildStatus& s) { return s.applied >= lastOp && !s.downloading; },
                       left())) {
      caughtUpMs = elapsedMs(from);
      child->runFor(left());
    }
    const std::int64_t killedAt = elapsedMs(from);
    const bool arriving = child->last().downloading;
    child->kill9();

    const LocalState local = readLocalState(database);
    EXPECT_TRUE(local.queue.empty()) << local.queue.size() << " downloaded rows were queued for upload";
    EXPECT_EQ(local.doubledOpKeys, 0);
    const int snapshot = matchingSnapshot(snapshots, local.rows);
    EXPECT_NE(snapshot, -1) << "the tables hold a state the server never had (a checkpoint half applied)";
    const bool finished = snapshot == static_cast<int>(snapshots.size()) - 1 && caughtUpMs >= 0;
    if (!finished) {
      ++duringDownload;
      if (arriving) ++whileArriving;
    }
    if (snapshot == 0) ++heldNothing;
    if (snapshot > 0 && snapshot < static_cast<int>(snapshots.size()) - 1) ++heldOlder;
    moments << " " << killedAt << "ms" << (finished ? "(after)" : "");
    if (caughtUpMs >= 0) window = std::max<std::int64_t>(caughtUpMs, 50);
    if (!onTopOfSynced && kill % 2 == 0) {
      changeServer(account.userId, salt, kill);
      snapshots.push_back(serverRows(account.userId));
    }
  }

  const std::int64_t lastOp = serverLastOp(account.userId);
  auto child = startChild(database, account);
  const auto restarted = Clock::now();
  ASSERT_TRUE(child->waitFor(
      [lastOp](const ChildStatus& s) { return s.connected && s.applied >= lastOp && !s.downloading; },
      kFinishLimit));
  const std::int64_t finalMs = elapsedMs(restarted);
  EXPECT_EQ(child->terminate(), 0);

  const LocalState local = readLocalState(database);
  const RowSet& server = snapshots.back();
  EXPECT_EQ(server, serverRows(account.userId));
  const auto differing = differingKeys(local.rows, server);
  EXPECT_TRUE(differing.empty()) << differing.size() << " rows differ, the first " << differing.front();
  EXPECT_TRUE(local.queue.empty());
  EXPECT_EQ(local.doubledOpKeys, 0);
  EXPECT_EQ(local.storedOps, static_cast<std::int64_t>(server.size()));
  EXPECT_EQ(local.bucketChecksum, serverChecksum(account.userId));

  std::cout << "[figures] download: " << kKills << " kills, " << duringDownload << " during a download ("
            << whileArriving
            << " while a checkpoint was arriving, the others after its last line, while it was "
            << "applied), " << kKills - duringDownload << " after it had caught up; " << seeded
            << " rows seeded, " << snapshots.size() - 2 << " rounds of server changes, " << server.size()
            << " rows at the end (last op id " << lastOp
            << "); after the kills the tables held no server rows " << heldNothing
            << " times, an older server state " << heldOlder << " times, the newest "
            << kKills - heldNothing - heldOlder << " times; uninterrupted first sync " << fullSyncMs
            << " ms, last restart " << finalMs << " ms to catch up, whole test " << elapsedMs(started)
            << " ms; kill moments (after connecting, in the second half after the server's change):"
            << moments.str() << std::endl;
  EXPECT_GE(duringDownload, 3) << "too few kills landed during a download to show anything";
}

// --- upload ---

// Rows another device wrote (otherDeviceWrites) have ids starting with "o".
bool writtenElsewhere(const std::string& key) { return key[key.find('/') + 1] == 'o'; }

RowSet withoutOtherDevice(RowSet rows) {
  std::erase_if(rows, [](const auto& row) { return writtenElsewhere(row.first); });
  return rows;
}

bool sameEntry(const QueuedEntry& left, const QueuedEntry& right) {
  return left.id == right.id && left.transactionId == right.transactionId && left.entry == right.entry;
}

// After a kill: what is still queued is the unchanged tail of what was queued (nothing was
// added, nothing dropped out of order), and the server holds exactly what the entries taken off
// the queue left, except in the rows of the oldest queued transaction: only that one may have
// been on its way (transactions go one at a time, each after the one before was taken off).
// `ahead` gets the number of rows where the server already holds some of it.
void expectUploadedPrefixOnServer(const std::vector<QueuedEntry>& queued, const LocalState& local,
                                  const RowSet& server, std::size_t& ahead) {
  ahead = 0;
  ASSERT_LE(local.queue.size(), queued.size());
  const std::size_t done = queued.size() - local.queue.size();
  for (std::size_t index = 0; index < local.queue.size(); ++index) {
    ASSERT_TRUE(sameEntry(queued[done + index], local.queue[index]))
        << "queue entry " << local.queue[index].id << " is not the one queued at that place";
  }
  RowSet uploaded;
  for (std::size_t index = 0; index < done; ++index) replayEntry(uploaded, queued[index].entry);
  std::set<std::string> pending;
  for (const auto& entry : local.queue) {
    if (entry.transactionId != local.queue.front().transactionId) break;
    pending.insert(entry.entry.at("type").get<std::string>() + "/" + entry.entry.at("id").get<std::string>());
  }
  for (const auto& key : differingKeys(uploaded, server)) {
    if (pending.contains(key)) ++ahead;
    EXPECT_TRUE(pending.contains(key))
        << key << " is not on the server as the uploaded entries left it: the server has "
        << (server.contains(key) ? server.at(key).dump() : "no such row") << " instead of "
        << (uploaded.contains(key) ? uploaded.at(key).dump() : "none");
  }
}

TEST_F(SyncKillTest, KilledUploadsResumeToExactlyTheLocalRows) {
  const auto started = Clock::now();
  const TestAccount account = newAccount();
  const auto database = directory_ / "uploading.db";
  {
    auto local = sync::SyncDatabase::open(database, melliwaxSchema(), kTestDatabaseKey);
    LocalHistory(*local, account.userId, random_).write(8, 1000);
  }
  const LocalState written = readLocalState(database);
  const std::vector<QueuedEntry>& queued = written.queue;
  std::size_t transactions = 0;
  for (std::size_t index = 0; index < queued.size(); ++index) {
    if (index == 0 || queued[index].transactionId != queued[index - 1].transactionId) ++transactions;
  }
  RowSet expected;
  for (const auto& entry : queued) replayEntry(expected, entry.entry);
  ASSERT_TRUE(differingKeys(expected, written.rows).empty()) << "the queue does not replay to the local rows";
  ASSERT_TRUE(counterMismatches(written.rows).empty());

  // Entries per millisecond, as the last runs uploaded them; the first guess is corrected by
  // the first run.
  double rate = 0.5;
  int duringUpload = 0;
  int replayed = 0;
  std::ostringstream moments;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    const std::size_t before = readLocalState(database).queue.size();
    auto child = startChild(database, account);
    ASSERT_TRUE(child->waitFor([](const ChildStatus& s) { return s.connected; }, kStartLimit));
    const auto connected = Clock::now();
    otherDeviceWrites(account.userId, kill);
    // Spread the kills over what is left: on average each gets its share of the upload.
    const auto window = static_cast<std::int64_t>(2 * (static_cast<double>(before) / rate) / (kKills - kill));
    child->runFor(randomWithin(window));
    const ChildStatus atKill = child->last();
    const std::int64_t killedAt = elapsedMs(connected);
    child->kill9();

    const LocalState local = readLocalState(database);
    const RowSet server = withoutOtherDevice(serverRows(account.userId));
    std::size_t ahead = 0;
    expectUploadedPrefixOnServer(queued, local, server, ahead);
    // Downloaded rows wait while local writes wait for upload: the tables show the local writes.
    if (!local.queue.empty()) {
      EXPECT_TRUE(differingKeys(local.rows, expected).empty()) << "downloaded rows replaced local writes";
    }
    if (!local.queue.empty() || atKill.uploading) ++duringUpload;
    if (ahead > 0) ++replayed;
    const std::size_t uploaded = before - local.queue.size();
    if (uploaded > 0 && killedAt > 0) rate = static_cast<double>(uploaded) / static_cast<double>(killedAt);
    moments << " " << killedAt << "ms/" << uploaded;
  }

  auto child = startChild(database, account);
  const auto restarted = Clock::now();
  ASSERT_TRUE(child->waitFor([](const ChildStatus& s) { return s.connected && s.queue == 0 && !s.uploading; },
                             kFinishLimit));
  const std::int64_t lastOp = serverLastOp(account.userId);
  ASSERT_TRUE(child->waitFor(
      [lastOp](const ChildStatus& s) { return s.applied >= lastOp && s.acknowledged && !s.downloading; },
      kFinishLimit));
  const std::int64_t finalMs = elapsedMs(restarted);
  EXPECT_EQ(child->terminate(), 0);

  const RowSet server = serverRows(account.userId);
  const LocalState local = readLocalState(database);
  const auto lost = differingKeys(expected, withoutOtherDevice(server));
  EXPECT_EQ(server.size() - withoutOtherDevice(server).size(), 4u * kKills);
  EXPECT_TRUE(lost.empty()) << lost.size() << " rows differ from the local writes, the first "
                            << lost.front();
  const auto differing = differingKeys(local.rows, server);
  EXPECT_TRUE(differing.empty()) << differing.size() << " rows differ after the download, the first "
                                 << differing.front();
  EXPECT_TRUE(counterMismatches(server).empty()) << counterMismatches(server).front();
  EXPECT_TRUE(counterMismatches(local.rows).empty());
  EXPECT_TRUE(local.queue.empty());
  EXPECT_EQ(local.doubledOpKeys, 0);
  EXPECT_EQ(local.storedOps, static_cast<std::int64_t>(server.size()));

  std::cout << "[figures] upload: " << kKills << " kills, " << duringUpload << " during the upload ("
            << replayed
            << " with changes on the server that were still queued, sent again after the restart); "
            << queued.size() << " queued entries in " << transactions << " local transactions, "
            << server.size() << " rows at the end; last restart " << finalMs
            << " ms to upload the rest and sync back, whole test " << elapsedMs(started)
            << " ms; kill moments after connecting/entries uploaded in that run:" << moments.str()
            << std::endl;
  EXPECT_GE(duringUpload, 3) << "too few kills landed during the upload to show anything";
}

}  // namespace
}  // namespace melliwax::testing
