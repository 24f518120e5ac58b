// What the upload queue records of a write, and what a change listener can and cannot do to
// the write that it hears of.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "sync/database_error.h"
#include "temp_store.h"

namespace melliwax::sync::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Taking an SqlExecutor lets the same insert run directly on the database or inside a
// transaction's callback. The flowers column is left out and so starts as NULL, which the update
// cases below and wholeRow() rely on.
void insertGarden(SqlExecutor& executor, const std::string& id) {
  executor.execute(
      "INSERT INTO gardens (id, user_id, name, icon_key, accent_color, sessions) VALUES (?, 'u1', 'Work', "
      "'yard', 4294101324, 0)",
      {id});
}

class StoreTest : public ::testing::Test {
 protected:
  SyncDatabase& database() { return store_.database(); }
  TempStore store_;
};

TEST_F(StoreTest, DownloadedRowsAreNeitherQueuedNorHoldBackDownloads) {
  // Seeded so that the check below can show that the apply leaves an already recorded checkpoint
  // as it was.
  database().execute("INSERT INTO sync_kv (key, value) VALUES ('last_seen_write_checkpoint', '4')");
  database().applyTransaction([](SqlExecutor& context) {
    insertGarden(context, "g1");
    insertGarden(context, "g2");
    // With the inserts above and the delete below, the apply covers all three kinds of write; g1
    // is the one row left.
    context.execute("UPDATE gardens SET name = 'Study' WHERE id = 'g1'");
    context.execute("DELETE FROM gardens WHERE id = 'g2'");
  });

  EXPECT_FALSE(database().nextCrudTransaction());
  EXPECT_EQ(countRows(database(), "sync_updated_row"), 0);
  EXPECT_EQ(scalar(database(), "SELECT value FROM sync_kv WHERE key = 'last_seen_write_checkpoint'"),
            SqlValue(std::string("4")));
  EXPECT_EQ(countRows(database(), "sync_kv WHERE key = 'target_write_checkpoint'"), 0);
  EXPECT_EQ(countRows(database(), "gardens"), 1);
}

TEST_F(StoreTest, LocalWritesAreQueuedAgainAfterAnApplyEndedEitherWay) {
  database().applyTransaction([](SqlExecutor& context) { insertGarden(context, "g1"); });
  // The second apply ends by an exception after it has already written g2. Capture has to come
  // back after this ending as well as after the normal one above.
  EXPECT_THROW(database().applyTransaction([](SqlExecutor& context) {
    insertGarden(context, "g2");
    throw std::runtime_error("stream cut");
  }),
               std::runtime_error);
  database().execute("UPDATE gardens SET name = 'Mine' WHERE id = 'g1'");
  insertGarden(database(), "g3");

  // Flattened across transactions, so the test fixes the order and kind of the entries but not how
  // they are grouped. g1 arrived by an apply, so its only entry is the PATCH; g2 must not appear
  // at all.
  std::vector<std::string> queued;
  for (const auto& transaction : drainQueue(database())) {
    for (const auto& entry : transaction.crud)
      queued.push_back(std::string(updateTypeName(entry.op)) + " " + entry.id);
  }
  EXPECT_THAT(queued, ElementsAre("PATCH g1", "PUT g3"));
}

TEST_F(StoreTest, ALocalWriteCannotChangeARowsIdAndLeavesTheRowAndQueueAsTheyWere) {
  insertGarden(database(), "g1");
  // Empties the queue of the insert's own entry, so that whatever is found later comes from the
  // updates.
  drainQueue(database());

  // The second assignment also changes the name, so the check for 'Work' would expose an update
  // that was refused for the id but still applied in part.
  for (const char* assignments : {"id = 'g2'", "id = 'g2', name = 'Study'"}) {
    SCOPED_TRACE(assignments);
    try {
      database().execute(std::string("UPDATE gardens SET ") + assignments + " WHERE id = 'g1'");
      ADD_FAILURE() << "the id changed";
    } catch (const DatabaseError& error) {
      EXPECT_THAT(error.what(), HasSubstr("the id of a row cannot change"));
    }
    EXPECT_EQ(scalar(database(), "SELECT name FROM gardens WHERE id = 'g1'"), SqlValue(std::string("Work")));
    EXPECT_THAT(drainQueue(database()), IsEmpty());
  }
  // Setting the id it has is no change.
  database().execute("UPDATE gardens SET id = 'g1', name = 'Study' WHERE id = 'g1'");
  EXPECT_EQ(drainQueue(database()).size(), 1u);
}

// One UPDATE run against the row that insertGarden() writes. The name becomes part of the test's
// name, so it must be unique and free of spaces and punctuation.
struct UpdateCase {
  const char* name;
  const char* assignments;
  // The queued PATCH's data; none when nothing is to be queued.
  std::optional<ValueMap> expected;
};

class QueuedUpdateTest : public StoreTest, public ::testing::WithParamInterface<UpdateCase> {};

// Compares each assignment with the stored row: a column that is named in the UPDATE but keeps its
// value is left out of the PATCH, except in the case that sets user_id to itself.
TEST_P(QueuedUpdateTest, CarriesOnlyTheChangedColumns) {
  insertGarden(database(), "g1");
  drainQueue(database());

  database().execute(std::string("UPDATE gardens SET ") + GetParam().assignments + " WHERE id = 'g1'");
  const auto queued = drainQueue(database());
  if (!GetParam().expected) {
    EXPECT_THAT(queued, IsEmpty());
    // Nothing queued must also mean nothing held back.
    EXPECT_EQ(countRows(database(), "sync_kv WHERE key = 'target_write_checkpoint'"), 1);
    return;
  }
  // ASSERT rather than EXPECT, because the lines below index the first element and must not run on
  // an empty list.
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].crud.size(), 1u);
  EXPECT_EQ(queued[0].crud[0].op, UpdateType::patch);
  EXPECT_EQ(queued[0].crud[0].opData, GetParam().expected);
}

// Starts with a null for every column of the first table in the schema, then fills in what
// insertGarden() writes. The two must be changed together. Columns that are NULL in the row are
// expected in the PATCH as explicit nulls.
ValueMap wholeRow() {
  ValueMap row;
  for (const auto& column : testSchema().tables[0].columns) row.set(column.name, nullptr);
  row.set("user_id", std::string("u1"));
  row.set("name", std::string("Work"));
  // Too large for a signed 32-bit integer, so this value also shows that the queue carries the
  // full number.
  row.set("accent_color", std::int64_t{4294101324});
  row.set("icon_key", std::string("yard"));
  row.set("sessions", std::int64_t{0});
  return row;
}

// In ChangedAmongSame the name stays 'Work' and sessions goes from 0 to 1, so only sessions is
// expected. SameValues can include flowers = NULL because the insert never set it.
INSTANTIATE_TEST_SUITE_P(
    Updates, QueuedUpdateTest,
    ::testing::Values(UpdateCase{"OneColumn", "name = 'Study'", ValueMap{{"name", std::string("Study")}}},
                      // Start-up sets the default garden's icon on every start.
                      UpdateCase{"SameIcon", "icon_key = 'yard'", std::nullopt},
                      UpdateCase{"SameValues", "name = 'Work', sessions = 0, flowers = NULL", std::nullopt},
                      UpdateCase{"ChangedAmongSame", "name = 'Work', sessions = sessions + 1",
                                 ValueMap{{"sessions", std::int64_t{1}}}},
                      UpdateCase{"ToNull", "accent_color = NULL", ValueMap{{"accent_color", nullptr}}},
                      UpdateCase{"FromNull", "flowers = 2", ValueMap{{"flowers", std::int64_t{2}}}},
                      UpdateCase{"NewOwner", "user_id = 'u2'", ValueMap{{"user_id", std::string("u2")}}},
                      // Offering every row for upload again re-stamps each with the owner it has.
                      UpdateCase{"SameOwnerResendsTheRow", "user_id = user_id", wholeRow()}),
    [](const auto& info) { return std::string(info.param.name); });

// Registers a listener that throws and then one that counts, so a test can see whether the failure
// of one keeps the other from being told.
class ListenerTest : public StoreTest {
 protected:
  void SetUp() override {
    database().setLog([this](const std::string& message) { logged_.push_back(message); });
    failing_ =
        database().onChange([](const std::set<std::string>&) { throw std::runtime_error("page gone"); });
    counting_ = database().onChange([this](const std::set<std::string>&) { ++told_; });
  }

  std::vector<std::string> logged_;
  int told_ = 0;
  // Declared after told_, so the subscriptions are destroyed before the counter that a listener
  // writes to, and before the store in the base class.
  ChangeSubscription failing_;
  ChangeSubscription counting_;
};

// Goes through the three ways of writing: a direct statement, a write transaction and an apply.
// Each must tell the listeners once, which gives three counts and three log lines.
TEST_F(ListenerTest, AFailingListenerIsLoggedAndTheCommittedWriteReportsSuccess) {
  EXPECT_NO_THROW(insertGarden(database(), "g1"));
  EXPECT_NO_THROW(database().writeTransaction([](SqlExecutor& context) { insertGarden(context, "g2"); }));
  EXPECT_NO_THROW(database().applyTransaction([](SqlExecutor& context) { insertGarden(context, "g3"); }));

  EXPECT_EQ(countRows(database(), "gardens"), 3);
  EXPECT_EQ(told_, 3);
  ASSERT_EQ(logged_.size(), 3u);
  EXPECT_THAT(logged_[0], HasSubstr("page gone"));
  // The writes stay queued: a listener's failure does not undo them.
  EXPECT_EQ(drainQueue(database()).size(), 2u);
}

}  // namespace
}  // namespace melliwax::sync::testing
