/*
 * Exercises the encrypted local database on real files: each test writes with plain SQL, then
 * checks the rows, the queue of changes waiting for upload, the change notices or the file on
 * disk. A committed write to a synced table leaves entries in the queue, grouped by transaction;
 * draining hands them back in order and empties the queue, so a later drain in the same test sees
 * only newer writes. The two fixtures build on each other: one holds a database per test, the
 * other adds a listener to it. Tests about closing, file modes or simultaneous starts open the
 * file themselves, because they depend on exactly when a connection ends.
 */
#include "sync/sync_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "services/powersync/schema.h"
#include "temp_database.h"

namespace melliwax {
namespace {

using sync::CrudTransaction;
using sync::DatabaseError;
using sync::SqlExecutor;
using sync::SyncDatabase;
using sync::UpdateType;
using testing::drainUploadQueue;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::kTestDatabaseKey;
using testing::readFile;
using testing::TempDatabase;
using testing::TempDir;
using Tables = std::set<std::string>;
namespace fs = std::filesystem;

// The text is pasted into the statement as it stands, so a caller may append a condition, as in
// "gardens WHERE id = 'g1'". COUNT(*) without grouping gives one row even for an empty table,
// which is why front() needs no check.
std::int64_t count(SqlExecutor& executor, const std::string& table) {
  return std::get<std::int64_t>(executor.getAll("SELECT COUNT(*) AS n FROM " + table).front().at("n"));
}

// Takes either the database or the context of a running transaction. On the database the insert is
// a transaction of its own and gets its own queue entry; on a context it joins the others. The id
// is the primary key, so using one twice fails with a DatabaseError.
void insertGarden(SqlExecutor& executor, const std::string& id, const std::string& name) {
  executor.execute("INSERT INTO gardens (id, user_id, name, sessions) VALUES (?, ?, ?, ?)",
                   {id, std::string("u1"), name, std::int64_t{0}});
}

// The marker is a garden name that would show up as readable text in an unencrypted file.
TEST(SyncDatabaseFile, IsEncryptedAndOpensOnlyWithItsKey) {
  TempDatabase temp;
  insertGarden(temp.database(), "g1", "plaintext-marker-garden");
  // A fresh row may still sit in the write-ahead log and not yet in the main file, so both are
  // searched; looking at the main file alone could miss readable text.
  const std::string bytes = readFile(temp.file()) + readFile(temp.file().string() + "-wal");
  // A plain SQLite file begins with these 15 characters and a zero byte; in an encrypted one the
  // start of the file is unreadable too.
  EXPECT_NE(bytes.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(bytes.find("plaintext-marker-garden"), std::string::npos);

  const std::string otherKey =
      "melliwaxtest-key-v1:ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
  // Both attempts run while the first connection is still open. Only the length of the key goes
  // into the failure text, which is enough to tell the two cases apart.
  for (const std::string& key : {otherKey, std::string()}) {
    EXPECT_THROW(SyncDatabase::open(temp.file(), melliwaxSchema(), key), DatabaseError)
        << "key: " << key.size();
  }
  // The right key must still work after the refused attempts, and the row must be there: a failed
  // open may not alter the file or start it afresh.
  temp.reopen();
  EXPECT_EQ(count(temp.database(), "gardens"), 1);
}

TEST(SyncDatabaseFile, UsesTheWriteAheadLogWithTheClientDefaults) {
  TempDatabase temp;
  struct Case {
    const char* pragma;
    // The comparison covers the type as well as the value, so numbers have to be given as 64-bit
    // integers and the journal mode as text. The size limit is 6 * 1024 * 1024 bytes, synchronous
    // 1 is SQLite's NORMAL, and the busy timeout is in milliseconds, thus 30 seconds.
    sync::SqlValue expected;
  } cases[] = {{"journal_mode", std::string("wal")},
               {"journal_size_limit", std::int64_t{6291456}},
               {"synchronous", std::int64_t{1}},
               {"busy_timeout", std::int64_t{30000}}};
  for (const auto& c : cases) {
    const auto rows = temp.database().getAll(std::string("PRAGMA ") + c.pragma);
    ASSERT_EQ(rows.size(), 1u) << c.pragma;
    EXPECT_EQ(rows.front().begin()->second, c.expected) << c.pragma;
  }
}

TEST(SyncDatabaseSchema, TablesHaveATextIdAndTheNamedIndexes) {
  TempDatabase temp;
  auto& database = temp.database();
  for (const char* table : {"gardens", "flowers", "focus_sessions", "timer_settings"}) {
    const auto columns = database.getAll(std::string("PRAGMA table_info(") + table + ")");
    ASSERT_FALSE(columns.empty()) << table;
    EXPECT_EQ(columns.front().at("name"), sync::SqlValue(std::string("id"))) << table;
    EXPECT_EQ(columns.front().at("type"), sync::SqlValue(std::string("TEXT"))) << table;
    // Columns are listed in their order in the table, so front() also shows that the id comes
    // first. A pk of 1 means first column of the primary key; 0 would mean not part of it.
    EXPECT_EQ(columns.front().at("pk"), sync::SqlValue(std::int64_t{1})) << table;
  }
  std::set<std::string> indexes;
  // Indexes that SQLite creates by itself, such as the one behind a text primary key, have no SQL
  // text and are filtered out here, leaving the ones the schema names.
  for (const auto& row : database.getAll("SELECT tbl_name || ': ' || sql AS i FROM sqlite_master WHERE type "
                                         "= 'index' AND sql IS NOT NULL")) {
    indexes.insert(std::get<std::string>(row.at("i")));
  }
  for (
      const char* expected : {
          R"(gardens: CREATE INDEX "gardens__user" ON "gardens" ("user_id" ASC))",
          R"(flowers: CREATE INDEX "flowers__user" ON "flowers" ("user_id" ASC))",
          R"(flowers: CREATE INDEX "flowers__garden" ON "flowers" ("garden_id" ASC))",
          R"(focus_sessions: CREATE INDEX "focus_sessions__user" ON "focus_sessions" ("user_id" ASC))",
          R"(focus_sessions: CREATE INDEX "focus_sessions__completed_at" ON "focus_sessions" ("completed_at" ASC))",
      }) {
    // The match is on the whole stored statement, so the quoting, the spacing and ASC count as
    // much as the column.
    EXPECT_TRUE(indexes.contains(expected)) << expected;
  }
  // The loop above does not notice extra indexes; for this table there must be none at all.
  for (const auto& index : indexes) EXPECT_EQ(index.find("timer_settings"), std::string::npos) << index;
}

// Opens the same file twice with a growing schema and checks that the old row, the old queue entry
// and the change tracking all carry over.
TEST(SyncDatabaseSchema, AColumnAddedToTheSchemaIsAddedToAnExistingFile) {
  testing::TempDir directory;
  const auto file = directory / "extended.db";
  // Only the title is declared; the id column used by the insert below is added by the database
  // itself.
  sync::Schema before{{{"notes", {{"title", sync::ColumnType::text}}, {}, false}}};
  // The result of open is not kept, so this connection is gone at the end of the statement and the
  // next open finds a closed file.
  SyncDatabase::open(file, before, kTestDatabaseKey)
      ->execute("INSERT INTO notes (id, title) VALUES ('n1', 'kept')");

  sync::Schema after = before;
  after.tables[0].columns.push_back({"stars", sync::ColumnType::integer});
  auto database = SyncDatabase::open(file, after, kTestDatabaseKey);
  // The existing row has no value in the new column until this update, which also gives the change
  // tracking something to record about it.
  database->execute("UPDATE notes SET stars = 3");
  const auto rows = database->getAll("SELECT title, stars FROM notes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front(), (sync::Row{{"title", std::string("kept")}, {"stars", std::int64_t{3}}}));
  const auto queued = drainUploadQueue(*database);
  // The first entry is the insert made through the earlier connection, still waiting after the
  // reopen; the second is the update.
  ASSERT_EQ(queued.size(), 2u);
  // The triggers follow the new column too: the update carries it, and only it.
  EXPECT_EQ(queued[1].crud[0].opData, (sync::ValueMap{{"stars", std::int64_t{3}}}));
}

// The rows of a statement are read into one row that is refilled for each result row; every
// row must still come out with exactly its own values, whatever the column held before.
TEST(SyncDatabaseRows, EveryRowCarriesItsOwnValues) {
  TempDatabase temp;
  // Forty characters are more than common string implementations store inline, so this value and
  // the short ones after it take different storage paths.
  const std::string longText(40, 'x');
  // Each column changes its type or length from row to row: v goes from long text to integer,
  // short text, null, multi-byte text and empty text. A leftover from the previous row would show
  // up as a difference, and an empty text must not turn into null.
  const std::vector<sync::Row> expected = {
      {{"v", longText}, {"w", std::int64_t{1}}},
      {{"v", std::int64_t{7}}, {"w", nullptr}},
      {{"v", std::string("short")}, {"w", 2.5}},
      {{"v", nullptr}, {"w", longText + "y"}},
      {{"v", std::string("万花园")}, {"w", std::string()}},
      {{"v", std::string()}, {"w", std::int64_t{-3}}},
  };
  std::string sql;
  sync::SqlArgs args;
  for (const auto& row : expected) {
    // A compound select takes its column names from the first part, so only that one needs AS.
    // UNION ALL keeps every row, whereas UNION would drop duplicates. Six rows of two columns give
    // twelve arguments, in the order of the placeholders.
    sql += sql.empty() ? "SELECT ? AS v, ? AS w" : " UNION ALL SELECT ?, ?";
    for (const auto& [column, value] : row) args.push_back(value);
  }

  std::vector<sync::Row> visited;
  // The visitor copies the row during the visit; a kept pointer or reference would show whatever
  // the row was refilled with later.
  temp.database().forEachRow(sql, args, [&visited](const sync::Row& row) { visited.push_back(row); });
  EXPECT_EQ(visited, expected);
  // Collecting the rows at once must give the same result as visiting them.
  EXPECT_EQ(temp.database().getAll(sql, args), expected);
}

TEST(SyncDatabaseRows, ANameTwiceInTheResultKeepsItsFirstPlaceAndTheLaterValue) {
  TempDatabase temp;
  // In the first row a is 1, then b is 2, then the second a replaces the 1 by 3 without moving
  // behind b. The second row turns 4, 5, 6 into a = 6 and b = 5, so the double name is also
  // handled when the row is refilled.
  EXPECT_THAT(temp.database().getAll("SELECT 1 AS a, 2 AS b, 3 AS a UNION ALL SELECT 4, 5, 6"),
              ElementsAre(sync::Row{{"a", std::int64_t{3}}, {"b", std::int64_t{2}}},
                          sync::Row{{"a", std::int64_t{6}}, {"b", std::int64_t{5}}}));
}

TEST(SyncDatabaseRows, AVisitorThatThrowsEndsItsStatementAndTheDatabaseStaysUsable) {
  TempDatabase temp;
  auto& database = temp.database();
  insertGarden(database, "g1", "Work");
  insertGarden(database, "g2", "Study");
  int visits = 0;
  // Counting before throwing shows whether the iteration went on: with two gardens in the table, a
  // second visit would raise the count further.
  const auto stop = [&visits](const sync::Row&) {
    ++visits;
    throw std::runtime_error("stop");
  };
  EXPECT_THROW(database.forEachRow("SELECT id FROM gardens", {}, stop), std::runtime_error);
  EXPECT_EQ(visits, 1);
  // Here the exception passes through the running query and then out of the transaction, which
  // must roll back. The insert of g3 is undone, so the count below stays at 2 although three
  // inserts have run.
  EXPECT_THROW(database.writeTransaction([&](SqlExecutor& context) {
    insertGarden(context, "g3", "Home");
    context.forEachRow("SELECT id FROM gardens", {}, stop);
  }),
               std::runtime_error);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(count(database, "gardens"), 2);
  // A statement or transaction left open by either exception could block this write.
  insertGarden(database, "g4", "Play");
  EXPECT_EQ(count(database, "gardens"), 3);
}

class UploadQueueTest : public ::testing::Test {
 protected:
  // Fetched anew at each use, so that a test calling temp_.reopen() does not go on with a
  // reference from before.
  SyncDatabase& database() { return temp_.database(); }

  TempDatabase temp_;
};

// Three separate statements are three transactions, each with one entry, and their ids rise in the
// order of the writes.
TEST_F(UploadQueueTest, InsertUpdateAndDeleteAreQueuedWithTheWrittenValues) {
  insertGarden(database(), "g1", "Work");
  database().execute("UPDATE gardens SET name = ? WHERE id = ?", {std::string("Study"), std::string("g1")});
  database().execute("DELETE FROM gardens WHERE id = ?", {std::string("g1")});

  const auto queued = drainUploadQueue(database());
  ASSERT_EQ(queued.size(), 3u);
  // An assertion, not an expectation, because the checks below read crud[0] of each transaction.
  for (const auto& transaction : queued) ASSERT_EQ(transaction.crud.size(), 1u);
  EXPECT_LT(queued[0].transactionId, queued[1].transactionId);
  EXPECT_LT(queued[1].transactionId, queued[2].transactionId);

  const auto& put = queued[0].crud[0];
  EXPECT_EQ(put.op, UpdateType::put);
  EXPECT_EQ(put.table, "gardens");
  EXPECT_EQ(put.id, "g1");
  // An insert carries its non-null columns, without the id.
  EXPECT_EQ(put.opData, (sync::ValueMap{{"user_id", std::string("u1")},
                                        {"name", std::string("Work")},
                                        {"sessions", std::int64_t{0}}}));

  // An update carries the columns it changed.
  const auto& patch = queued[1].crud[0];
  EXPECT_EQ(patch.op, UpdateType::patch);
  EXPECT_EQ(patch.opData, (sync::ValueMap{{"name", std::string("Study")}}));

  const auto& remove = queued[2].crud[0];
  EXPECT_EQ(remove.op, UpdateType::remove);
  EXPECT_EQ(remove.id, "g1");
  // A deletion carries no column data: the optional is empty, which is different from an empty
  // map.
  EXPECT_FALSE(remove.opData);
  // The drain completed what it returned, so nothing is left to hand out.
  EXPECT_FALSE(database().nextCrudTransaction());
}

TEST_F(UploadQueueTest, TheWritesOfOneTransactionAreOneQueuedTransaction) {
  database().writeTransaction([](SqlExecutor& context) {
    insertGarden(context, "g1", "A");
    context.execute("INSERT INTO flowers (id, garden_id, title) VALUES ('f1', 'g1', 'Read')");
    // A second write to the same garden on purpose: it must stay an entry of its own after the
    // flower and not be folded into the first one.
    context.execute("UPDATE gardens SET flowers = 1 WHERE id = 'g1'");
  });
  insertGarden(database(), "g2", "B");

  const auto queued = drainUploadQueue(database());
  ASSERT_EQ(queued.size(), 2u);
  std::vector<std::string> first;
  for (const auto& entry : queued[0].crud) {
    EXPECT_EQ(entry.transactionId, queued[0].transactionId);
    // Builds lines such as "PUT gardens g1", so that a single comparison covers operation, table,
    // id and order.
    first.push_back(std::string(sync::updateTypeName(entry.op)) + " " + entry.table + " " + entry.id);
  }
  EXPECT_THAT(first, ElementsAre("PUT gardens g1", "PUT flowers f1", "PATCH gardens g1"));
  // The write after the commit must not be added to the transaction before it.
  ASSERT_EQ(queued[1].crud.size(), 1u);
  EXPECT_EQ(queued[1].crud[0].id, "g2");
}

TEST_F(UploadQueueTest, ARolledBackTransactionLeavesNothingQueued) {
  EXPECT_THROW(database().writeTransaction([](SqlExecutor& context) {
    // The insert itself succeeds; the exception after it has to take back both the row and its
    // queue entry.
    insertGarden(context, "g1", "A");
    throw std::runtime_error("cancelled");
  }),
               std::runtime_error);
  // A failing lone statement is rolled back as well and does not join the next write.
  insertGarden(database(), "g2", "B");
  // The id g2 is taken, so this fails. If anything of it stayed behind, the transaction of g3
  // below would hold two entries instead of one.
  EXPECT_THROW(insertGarden(database(), "g2", "duplicate"), DatabaseError);
  insertGarden(database(), "g3", "C");

  // g2 and g3 remain; g1 went with the rolled back transaction.
  EXPECT_EQ(count(database(), "gardens"), 2);
  const auto queued = drainUploadQueue(database());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].crud.size(), 1u);
  EXPECT_EQ(queued[0].crud[0].id, "g2");
  EXPECT_EQ(queued[1].crud.size(), 1u);
  EXPECT_EQ(queued[1].crud[0].id, "g3");
}

// Assigning a column to itself changes no value but still queues a patch for each row the
// statement touches, which makes it a way to offer existing rows for upload again.
TEST_F(UploadQueueTest, ANoOpUpdateQueuesEveryRowAgain) {
  for (const char* id : {"g1", "g2", "g3"}) insertGarden(database(), id, id);
  // Takes out the three inserts, so that what is queued afterwards comes from the update alone.
  drainUploadQueue(database());

  database().execute("UPDATE gardens SET user_id = user_id");
  const auto queued = drainUploadQueue(database());
  ASSERT_EQ(queued.size(), 1u);
  std::vector<std::string> ids;
  for (const auto& entry : queued[0].crud) {
    EXPECT_EQ(entry.op, UpdateType::patch);
    ids.push_back(entry.id);
  }
  // An UPDATE promises no order among its rows, so only the set of ids is compared.
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre("g1", "g2", "g3"));
}

// Insert, update and delete are recorded separately in the other tables, so all three are tried
// here before the queue is looked at.
TEST_F(UploadQueueTest, TheLocalOnlyTableIsNeverQueued) {
  database().execute("INSERT INTO timer_settings (id, key, value) VALUES ('locale', 'locale', 'en')");
  database().execute("UPDATE timer_settings SET value = 'zh'");
  database().execute("DELETE FROM timer_settings WHERE id = 'locale'");
  EXPECT_FALSE(database().nextCrudTransaction());
}

TEST_F(UploadQueueTest, CompleteRemovesOnlyItsTransaction) {
  insertGarden(database(), "g1", "A");
  insertGarden(database(), "g2", "B");
  auto first = database().nextCrudTransaction();
  ASSERT_TRUE(first);
  // Asking again without completing hands out the same transaction.
  EXPECT_EQ(database().nextCrudTransaction()->transactionId, first->transactionId);
  // Only completing takes a transaction off the queue. Whoever uploads must therefore complete
  // after the server has accepted it: if the program stops in between, the same transaction is
  // handed out again.
  first->complete();
  const auto second = database().nextCrudTransaction();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->crud[0].id, "g2");
}

// The numbering has to continue from the stored state after a reopen. If it began again, g2 could
// get the id of the still waiting g1 and the two could no longer be told apart.
TEST_F(UploadQueueTest, TheQueueSurvivesARestartAndNewTransactionsStaySeparate) {
  insertGarden(database(), "g1", "A");
  temp_.reopen();
  insertGarden(database(), "g2", "B");
  const auto queued = drainUploadQueue(database());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_LT(queued[0].transactionId, queued[1].transactionId);
}

TEST_F(UploadQueueTest, LocalWritesHoldBackDownloadsUntilUploaded) {
  // Stands for a checkpoint seen from the server earlier. The local write below must remove it,
  // which is why a single row is expected afterwards.
  database().execute("INSERT INTO sync_kv (key, value) VALUES ('last_seen_write_checkpoint', '4')");
  insertGarden(database(), "g1", "A");
  // The client id is left out because it differs from one database to the next.
  const auto kv = database().getAll("SELECT key, value FROM sync_kv WHERE key != 'client_id' ORDER BY key");
  ASSERT_EQ(kv.size(), 1u);
  EXPECT_EQ(kv[0].at("key"), sync::SqlValue(std::string("target_write_checkpoint")));
  // The largest signed 64-bit number, 2^63 - 1, kept as text. No real checkpoint gets that far, so
  // the target counts as unreached while the write waits for upload.
  EXPECT_EQ(kv[0].at("value"), sync::SqlValue(std::string("9223372036854775807")));
  // The changed row is noted by table and id as well.
  EXPECT_EQ(database().getAll("SELECT row_type, row_id FROM sync_updated_row"),
            (std::vector<sync::Row>{{{"row_type", std::string("gardens")}, {"row_id", std::string("g1")}}}));
}

// A new id would look to the server like a different row, so the update is refused as a whole and
// the old row stays.
TEST_F(UploadQueueTest, TheIdOfARowCannotChange) {
  insertGarden(database(), "g1", "A");
  EXPECT_THROW(database().execute("UPDATE gardens SET id = 'g9'"), DatabaseError);
  EXPECT_EQ(count(database(), "gardens WHERE id = 'g1'"), 1);
}

class ChangeNotificationTest : public UploadQueueTest {
 protected:
  void SetUp() override {
    // Both lists grow together, so the same position in each describes the same commit. The query
    // inside the listener also shows that reading the database is allowed at that moment.
    subscription_ = database().onChange([this](const Tables& tables) {
      notified_.push_back(tables);
      // Told after the commit: the change is visible and no transaction is open.
      seenGardens_.push_back(count(database(), "gardens"));
    });
  }

  std::vector<Tables> notified_;
  std::vector<std::int64_t> seenGardens_;
  // Declared last and so destroyed first: the listener is gone before the lists it writes to, and
  // before the database in the base class.
  sync::ChangeSubscription subscription_;
};

TEST_F(ChangeNotificationTest, EachCommitNamesExactlyTheTablesItTouched) {
  insertGarden(database(), "g1", "A");
  // Two of the three statements write to flowers, yet the commit is told once and names the table
  // once.
  database().writeTransaction([](SqlExecutor& context) {
    context.execute("INSERT INTO flowers (id, garden_id, title) VALUES ('f1', 'g1', 'Read')");
    context.execute("INSERT INTO focus_sessions (id, started_at, completed_at) VALUES ('s1', 1, 2)");
    context.execute("UPDATE flowers SET title = 'Write'");
  });
  database().execute("INSERT INTO timer_settings (id, key, value) VALUES ('locale', 'locale', 'en')");
  // Emptying a table without triggers is seen too.
  database().execute("DELETE FROM timer_settings");

  // Whole sets are compared, so a notice that also named the internal queue table, which these
  // writes fill too, would fail here.
  EXPECT_THAT(notified_, ElementsAre(Tables{"gardens"}, Tables{"flowers", "focus_sessions"},
                                     Tables{"timer_settings"}, Tables{"timer_settings"}));
  // Only the first commit added a garden; the later notices see the same one.
  EXPECT_THAT(seenGardens_, ElementsAre(1, 1, 1, 1));
}

TEST_F(ChangeNotificationTest, NothingIsToldWithoutACommittedChange) {
  // Four things that commit no change: a query, an update that matches no row, a transaction that
  // is rolled back and a statement naming an unknown column.
  database().getAll("SELECT * FROM gardens");
  database().execute("UPDATE gardens SET name = 'x' WHERE id = 'missing'");
  EXPECT_THROW(database().writeTransaction([](SqlExecutor& context) {
    insertGarden(context, "g1", "A");
    throw std::runtime_error("cancelled");
  }),
               std::runtime_error);
  EXPECT_THROW(database().execute("INSERT INTO gardens (id, nope) VALUES ('g2', 1)"), DatabaseError);
  EXPECT_THAT(notified_, IsEmpty());

  // Ends the subscription. The insert after it is a real commit, so a listener still attached
  // would be told of it.
  subscription_.reset();
  insertGarden(database(), "g3", "C");
  EXPECT_THAT(notified_, IsEmpty());
}

TEST_F(ChangeNotificationTest, DisconnectAndClearEmptiesEveryTableAndTheQueue) {
  const std::string clientId = database().clientId();
  insertGarden(database(), "g1", "A");
  database().execute("INSERT INTO flowers (id, garden_id, title) VALUES ('f1', 'g1', 'Read')");
  database().execute("INSERT INTO focus_sessions (id, started_at, completed_at) VALUES ('s1', 1, 2)");
  database().execute("INSERT INTO timer_settings (id, key, value) VALUES ('locale', 'locale', 'en')");
  // No sync runs in this test, so the download state is put in by hand to have something to clear.
  database().execute("INSERT INTO sync_bucket (name, last_op) VALUES ('user_data', 7)");
  // Forgets the notices of the inserts above, leaving those of the clearing alone.
  notified_.clear();

  database().disconnectAndClear();

  for (const char* table : {"gardens", "flowers", "focus_sessions", "timer_settings", "sync_bucket",
                            "sync_updated_row", "upload_queue"}) {
    EXPECT_EQ(count(database(), table), 0) << table;
  }
  EXPECT_FALSE(database().nextCrudTransaction());
  // The identity of the installation outlives the clearing, although the client id is stored in
  // the same database.
  EXPECT_EQ(database().clientId(), clientId);
  // One notice for the whole clearing, naming the application's tables but none of the internal
  // ones.
  EXPECT_THAT(notified_, ElementsAre(Tables{"gardens", "flowers", "focus_sessions", "timer_settings"}));
}

TEST(SyncDatabaseMisuse, IsRefusedWithADatabaseError) {
  TempDatabase temp;
  auto& database = temp.database();
  // The text is refused as a whole: its first statement must not run either, which the count of 0
  // below confirms. The next call gives one value for two placeholders.
  EXPECT_THROW(database.execute("INSERT INTO gardens (id) VALUES ('a'); DELETE FROM gardens"), DatabaseError);
  EXPECT_THROW(database.execute("INSERT INTO gardens (id, name) VALUES (?, ?)", {std::string("a")}),
               DatabaseError);
  EXPECT_EQ(count(database, "gardens"), 0);

  // A context kept past its transaction is refused. Listeners hear of the commit while the
  // context still exists, so the one below can try it without touching a destroyed object.
  SqlExecutor* escaped = nullptr;
  // Without this flag the test would also pass if the listener were not called at all.
  bool triedAfterCommit = false;
  const auto subscription = database.onChange([&](const Tables&) {
    triedAfterCommit = true;
    EXPECT_THROW(escaped->execute("DELETE FROM gardens"), DatabaseError);
  });
  database.writeTransaction([&](SqlExecutor& context) {
    escaped = &context;
    // Transactions do not nest; the inner callback is empty because it must not be reached.
    EXPECT_THROW(database.writeTransaction([](SqlExecutor&) {}), DatabaseError);
    // Writes on the database object would bypass the running transaction.
    EXPECT_THROW(insertGarden(database, "outside", "x"), DatabaseError);
    // Reading through the database object is still allowed. It finds nothing because the refused
    // insert wrote nothing and the next one has not run yet.
    EXPECT_EQ(count(database, "gardens"), 0);
    insertGarden(context, "inside", "y");
  });
  EXPECT_TRUE(triedAfterCommit);
  // The row written through the context is still there, so the late deletion from the listener had
  // no effect.
  EXPECT_EQ(count(database, "gardens"), 1);
}

// How many file descriptors of this process refer to `file`.
int descriptorsOn(const fs::path& file) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor can vanish between listing and reading, such as one the listing itself uses.
    // With an error code the call returns an empty path instead of throwing.
    std::error_code gone;
    // The link holds the absolute path of the open file and is compared as such, so the
    // write-ahead log and its index, which have longer names, are not counted.
    if (fs::read_symlink(entry.path(), gone) == file) ++found;
  }
  return found;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A missing
// file gives 0, which then fails the comparison with 0600.
unsigned modeOf(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// A refused statement had already been prepared; left unfinalized, it kept the closed
// connection alive as a zombie that held the file open for the rest of the process.
TEST(SyncDatabaseMisuse, ARefusedStatementLeavesNothingOpenOnceTheDatabaseIsClosed) {
  TempDir directory;
  const fs::path file = directory / "melliwax-sync.db";
  {
    auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
    EXPECT_THROW(database->execute("SELECT 1; SELECT 2"), DatabaseError);
    EXPECT_THROW(database->getAll("SELECT id FROM gardens; DELETE FROM gardens"), DatabaseError);
    // Shows that the count does find this file; otherwise the 0 after closing would prove nothing.
    EXPECT_GT(descriptorsOn(file), 0);
  }
  EXPECT_EQ(descriptorsOn(file), 0);
  // The last connection to close folds the write-ahead log into the file and removes it.
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));
}

// Two starts of the program at the same moment on a fresh profile: the second must wait for
// the first instead of taking the half-made file for a wrong key, and both end on one set of
// tables with one client id.
TEST(SyncDatabaseFile, TwoProcessesOpeningOneFreshFileAtOnceBothComeUpOnTheSameData) {
  // A race does not show every time, so it is run repeatedly, each round in a new directory to
  // have a file that does not exist yet.
  for (int round = 0; round < 15; ++round) {
    TempDir directory;
    const fs::path file = directory / "melliwax-sync.db";
    // One pipe holds both children back until the start, the other brings their client ids to the
    // parent.
    int start[2];
    int ids[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(ids), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      // The child first closes its own copy of the write end: read reports the end only once every
      // copy is closed, so with that copy open it would wait for itself. It leaves through _exit
      // on both paths, which keeps it from running the rest of the test program.
      if (child == 0) {
        ::close(start[1]);
        char go;
        // Both wait here until the parent closes the pipe, then open together.
        (void)!::read(start[0], &go, 1);
        try {
          // The line feed separates the two ids. So short a write to a pipe is not split up, so
          // the lines of the two children cannot mix.
          const std::string id =
              SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey)->clientId() + "\n";
          (void)!::write(ids[1], id.data(), id.size());
          ::_exit(0);
        } catch (const std::exception& error) {
          std::fprintf(stderr, "round %d: %s\n", round, error.what());
          ::_exit(1);
        }
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    ::close(ids[1]);
    // The parent has closed its ends by now, so the children are running. Waiting before reading
    // is fine because two short lines fit into the pipe.
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The exit code means something only after a normal exit, hence the order; a child killed by
      // a signal fails as well.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    std::string reported;
    char buffer[256];
    // Ends when read returns 0, which needs each write end closed: the children have exited and
    // the parent closed its own above.
    for (ssize_t n; (n = ::read(ids[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, n);
    ::close(ids[0]);

    auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
    const std::string id = database->clientId();
    // Both lines are equal to the stored id, so it does not matter which child wrote first.
    EXPECT_EQ(reported, id + "\n" + id + "\n") << "round " << round;
    // A second set-up on top of the first would have left a second counter row here or another key
    // in the next table.
    EXPECT_EQ(count(*database, "upload_tx_counter"), 1) << "round " << round;
    EXPECT_EQ(count(*database, "sync_kv"), 1) << "round " << round;
    // One failing round is enough; the others would repeat its messages.
    if (HasFailure()) return;
  }
}

// The file holds the user's whole history and the key is the same for every installation of
// a build, so only its owner may read it.
TEST(SyncDatabaseFile, TheFileAndItsWriteAheadLogAreForTheOwnerOnly) {
  TempDir directory;
  const fs::path file = directory / "melliwax-sync.db";
  // With this mask a new file would normally get 0666 & ~022 = 0644, so the 0600 expected below
  // must come from the database code. The mask belongs to the whole process and is put back at the
  // end.
  const mode_t previous = ::umask(022);
  {
    auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
    insertGarden(*database, "g1", "Work");
    // Checked while the database is open and after a write, since the log and its index exist only
    // then.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(modeOf(file.string() + suffix), 0600u) << suffix;
    }
  }
  // A file an older build left readable by everyone is tightened, with its log and index.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    // Closing normally removes the log and its index, so only what is still there can be loosened.
    if (fs::exists(file.string() + suffix)) ::chmod((file.string() + suffix).c_str(), 0644);
  }
  {
    auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
    insertGarden(*database, "g2", "Study");
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(modeOf(file.string() + suffix), 0600u) << "reopened " << suffix;
    }
  }
  ::umask(previous);
}

// A crash during the very first creation leaves an empty file: it holds nothing, so it is
// made the new database instead of stopping every later start.
TEST(SyncDatabaseFile, AnEmptyFileBecomesANewDatabase) {
  TempDir directory;
  const fs::path file = directory / "melliwax-sync.db";
  // The temporary stream creates the file with zero bytes and closes it at the end of the
  // statement.
  std::ofstream{file};
  auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
  insertGarden(*database, "g1", "Work");
  EXPECT_EQ(count(*database, "gardens"), 1);
}

// Only joins the name to the fixture directory set at build time; nothing checks that the file
// exists.
fs::path fixture(const char* name) { return fs::path(MELLIWAX_TEST_FIXTURES) / name; }

// Changes the cipher settings that a connection starts from, as another SQLCipher release
// would, until the scope ends.
class ScopedCipherDefaults {
 public:
  // The path must be one that nobody else uses, because set() deletes what is there.
  explicit ScopedCipherDefaults(const fs::path& scratch) : scratch_(scratch) {
    set("PRAGMA cipher_default_page_size = 4096", "PRAGMA cipher_default_kdf_iter = 256000");
  }
  ~ScopedCipherDefaults() {
    set("PRAGMA cipher_default_page_size = 1024", "PRAGMA cipher_default_kdf_iter = 64000");
  }

 private:
  void set(const char* pageSize, const char* kdfIterations) {
    // A new file each time: the defaults in force decide the format of a file being made.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch_.string() + suffix);
    auto database = SyncDatabase::open(scratch_, sync::Schema{}, kTestDatabaseKey);
    database->execute(pageSize);
    database->execute(kdfIterations);
  }

  fs::path scratch_;
};

// A file written by an earlier build opens in every later one, whatever the SQLCipher it is
// linked against would choose for a new file.
TEST(SyncDatabaseFile, AFileWrittenByTheFirstReleaseOpensWithItsRows) {
  TempDir directory;
  const fs::path file = directory / "melliwax-sync.db";
  // Works on a copy, since opening and draining write to the file and the fixture has to stay as
  // it is.
  fs::copy_file(fixture("database/melliwax-sync.db"), file);
  // In force before the first open below. Declared after the directory, so its destructor can
  // still create the scratch file there before the directory goes.
  ScopedCipherDefaults newerLibrary(directory / "scratch.db");
  auto database = SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);

  EXPECT_EQ(database->clientId(), "2b89ef93-363f-4a3f-9395-5e98890a2056");
  EXPECT_THAT(database->getAll("SELECT name, sessions, nectar_minutes, flowers, is_default FROM gardens"),
              ElementsAre(sync::Row{{"name", std::string("万花园")},
                                    {"sessions", std::int64_t{2}},
                                    {"nectar_minutes", std::int64_t{50}},
                                    {"flowers", std::int64_t{2}},
                                    {"is_default", std::int64_t{1}}}));
  EXPECT_THAT(
      database->getAll("SELECT title, completed_pomodoros FROM flowers ORDER BY sort_order"),
      ElementsAre(
          sync::Row{{"title", std::string("Write the report")}, {"completed_pomodoros", std::int64_t{2}}},
          sync::Row{{"title", std::string("Read chapter 4")}, {"completed_pomodoros", std::int64_t{0}}}));
  // The sums run over all three rows, including the one that is not completed.
  EXPECT_THAT(
      database->getAll("SELECT SUM(duration_minutes) AS minutes, SUM(is_completed) AS done, COUNT(*) AS "
                       "n FROM focus_sessions"),
      ElementsAre(
          sync::Row{{"minutes", std::int64_t{50}}, {"done", std::int64_t{2}}, {"n", std::int64_t{3}}}));
  EXPECT_THAT(database->getAll("SELECT value FROM timer_settings WHERE key = 'work_minutes'"),
              ElementsAre(sync::Row{{"value", std::string("25")}}));
  // The queue left by the earlier build must be readable too: one transaction with six entries.
  const auto queued = drainUploadQueue(*database);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued.front().crud.size(), 6u);

  // And a file made now is made in the same format.
  auto made = SyncDatabase::open(directory / "new.db", melliwaxSchema(), kTestDatabaseKey);
  // The defaults at this point are 4096 and 256000. A new file that still reports 1024 and 64000
  // shows that open sets the format itself instead of taking what the library offers.
  for (const auto& [pragma, value] :
       {std::pair{"cipher_page_size", "1024"}, std::pair{"kdf_iter", "64000"}}) {
    EXPECT_THAT(made->getAll(std::string("PRAGMA ") + pragma),
                ElementsAre(sync::Row{{pragma, std::string(value)}}))
        << pragma;
  }
}

}  // namespace
}  // namespace melliwax
