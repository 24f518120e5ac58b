/*
 * Checks the thin layer of insert, update, remove, query, transaction and batch calls over a local
 * database whose writes are also queued for upload. The fixture fills three gardens and empties
 * that queue, so a test sees just the uploads it caused itself. Writes made in one transaction or
 * one batch form one queue entry, and work that is rolled back leaves none. The last test covers
 * the helpers that read a single value from a result and needs no database.
 */
#include "services/app_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "temp_database.h"

namespace melliwax {
namespace {

using testing::drainUploadQueue;
using ::testing::ElementsAre;
using testing::TempDatabase;
using Tables = std::set<std::string>;

// The third group must start with 7, the UUID version, and the fourth with 8, 9, a or b, the
// standard variant. Upper-case digits do not match.
const std::regex kUuidV7("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class AppDbTest : public ::testing::Test {
 protected:
  // Insertion order (Work, Study, Home) differs from sort_order (Study, Work, Home), so a query
  // that ignored its ordering would be noticed.
  void SetUp() override {
    for (const auto& [id, name, order] :
         {std::tuple{"g1", "Work", 2}, {"g2", "Study", 1}, {"g3", "Home", 3}}) {
      db().insert("gardens", {{"id", std::string(id)},
                              {"user_id", std::string("u1")},
                              {"name", std::string(name)},
                              {"sort_order", std::int64_t{order}}});
    }
    // The inserts above were queued for upload like any others. Left there, they would spoil the
    // tests that count queue entries.
    drainUploadQueue(temp_.database());
  }

  // Returned by value, but each call works on the same temporary database, so data written through
  // one is seen through the next.
  AppDb db() { return temp_.db(); }

  // Needs `name` among the selected columns and a text in it; at() or std::get throws otherwise.
  std::vector<std::string> names(const Rows& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(std::get<std::string>(row.at("name")));
    return result;
  }

  TempDatabase temp_;
};

TEST_F(AppDbTest, InsertGivesRowsWithoutAnIdATimeOrderedUuid) {
  db().insert("flowers", {{"garden_id", std::string("g1")}, {"title", std::string("Read")}});
  db().insert("flowers", {{"id", std::string("mine")}, {"title", std::string("Write")}});
  db().insert("flowers", {});  // nothing to insert, and no failure

  // Ordered by title, so Read, which was given no id, comes first and Write, with its own id,
  // second.
  const auto rows = db().query("flowers", {.columns = {"id", "title"}, .orderBy = "title"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(std::regex_match(std::get<std::string>(rows[0].at("id")), kUuidV7));
  EXPECT_EQ(rows[1].at("id"), SqlValue(std::string("mine")));
  // Columns come back in the order asked for.
  EXPECT_EQ(rows[0].begin()->first, "id");
}

TEST_F(AppDbTest, UpdateAndRemoveReturnHowManyRowsMatched) {
  EXPECT_EQ(db().update("gardens", {{"name", std::string("Office")}}, "id = ?", {std::string("g1")}), 1);
  EXPECT_THAT(names(db().query("gardens", {.where = "id = ?", .whereArgs = {std::string("g1")}})),
              ElementsAre("Office"));

  // A WHERE matching nothing returns 0, but the UPDATE still runs (so a bad column fails).
  EXPECT_EQ(db().update("gardens", {{"name", std::string("x")}}, "id = ?", {std::string("none")}), 0);
  EXPECT_THROW(
      db().update("gardens", {{"no_such_column", std::string("x")}}, "id = ?", {std::string("none")}),
      DatabaseError);

  // A blank WHERE is no WHERE: every row changes and the count is the table's.
  EXPECT_EQ(db().update("gardens", {{"user_id", std::string("u2")}}, "  ", {}), 3);
  EXPECT_EQ(db().query("gardens", {.where = "user_id = 'u2'"}).size(), 3u);

  // The sort orders are 1, 2 and 3, so two rows go. The repeat finds nothing, and the call without
  // a condition removes the one row left.
  EXPECT_EQ(db().remove("gardens", "sort_order > ?", {std::int64_t{1}}), 2);
  EXPECT_EQ(db().remove("gardens", "sort_order > ?", {std::int64_t{1}}), 0);
  EXPECT_EQ(db().remove("gardens"), 1);
  EXPECT_TRUE(db().query("gardens").empty());
}

TEST_F(AppDbTest, QueryAppliesOrderLimitAndOffset) {
  struct Case {
    QueryOptions options;
    std::vector<std::string> expected;
  } cases[] = {
      {{.orderBy = "sort_order"}, {"Study", "Work", "Home"}},
      {{.orderBy = "sort_order", .limit = 2}, {"Study", "Work"}},
      {{.orderBy = "sort_order", .limit = 2, .offset = 1}, {"Work", "Home"}},
      // An offset without a limit is dropped.
      {{.orderBy = "sort_order", .offset = 2}, {"Study", "Work", "Home"}},
      {{.where = " ", .orderBy = "sort_order DESC"}, {"Home", "Work", "Study"}},
      {{.where = "name LIKE ?", .whereArgs = {std::string("%o%")}, .orderBy = "name"}, {"Home", "Work"}},
  };
  // Each case runs through both query and queryEach, which must give the same rows in the same
  // order.
  for (const auto& c : cases) {
    EXPECT_EQ(names(db().query("gardens", c.options)), c.expected);
    std::vector<std::string> visited;
    db().queryEach("gardens", c.options,
                   [&visited](const Row& row) { visited.push_back(std::get<std::string>(row.at("name"))); });
    EXPECT_EQ(visited, c.expected);
  }
}

TEST_F(AppDbTest, UserTextStaysAValueAndTableNamesMustBePlain) {
  // Pasted into a statement, this text would end the string and start a new command. Bound as a
  // value, it comes back unchanged.
  const std::string hostile = "x'); DROP TABLE gardens; --";
  db().insert("gardens", {{"id", std::string("g4")}, {"name", hostile}});
  EXPECT_THAT(names(db().query("gardens", {.where = "id = ?", .whereArgs = {std::string("g4")}})),
              ElementsAre(hostile));
  // Four refused forms: a second statement after the name, no name, a quoted name and one that
  // starts with a digit. Reads and inserts must both refuse them.
  for (const char* table : {"gardens; DROP TABLE flowers", "", "\"gardens\"", "9gardens"}) {
    EXPECT_THROW(db().query(table), DatabaseError) << table;
    EXPECT_THROW(db().insert(table, {{"name", std::string("x")}}), DatabaseError) << table;
  }
  // A column name is quoted, so even an odd one is only a name.
  EXPECT_THROW(db().update("gardens", {{"name\" = 'x', \"user_id", std::string("y")}}, "", {}),
               DatabaseError);
  // The three gardens from the setup and g4: the table still exists and none of the refused
  // inserts left a row.
  EXPECT_EQ(db().query("gardens").size(), 4u);
}

TEST_F(AppDbTest, TransactionCommitsTheResultOrRollsBackAndRethrows) {
  // What the callback returns becomes the result of transaction(). The count is read inside, so it
  // already includes the flower inserted just before, which gives 1.
  const auto count = db().transaction([](AppTxn& txn) {
    txn.insert("flowers", {{"id", std::string("f1")}, {"garden_id", std::string("g1")}});
    txn.update("gardens", {{"flowers", std::int64_t{1}}}, "id = ?", {std::string("g1")});
    return firstIntValue(txn.rawQuery("SELECT COUNT(*) FROM flowers")).value_or(-1);
  });
  EXPECT_EQ(count, 1);
  // The insert and the update were committed together, so they are queued as one transaction.
  ASSERT_EQ(drainUploadQueue(temp_.database()).size(), 1u);

  EXPECT_THROW(db().transaction([](AppTxn& txn) {
    // An empty condition removes all three gardens, so finding three afterwards proves the
    // rollback.
    txn.remove("gardens", "", {});
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(db().query("gardens").size(), 3u);
  EXPECT_TRUE(drainUploadQueue(temp_.database()).empty());
}

TEST_F(AppDbTest, BatchRunsItsUpdatesInOrderInOneTransaction) {
  std::vector<Tables> notified;
  auto subscription = temp_.database().onChange([&](const Tables& tables) { notified.push_back(tables); });
  auto batch = db().batch();
  batch.update("gardens", {{"sort_order", std::int64_t{10}}}, "id = ? AND user_id = ?",
               {std::string("g1"), std::string("u1")});
  // Changes the same row as the update before it. Run in order they leave 20; the other way round
  // they would leave 10.
  batch.update("gardens", {{"sort_order", std::int64_t{20}}}, "id = ? AND user_id = ?",
               {std::string("g1"), std::string("u1")});
  EXPECT_TRUE(notified.empty());  // nothing runs before commit
  batch.commit();

  EXPECT_EQ(firstIntValue(db().rawQuery("SELECT sort_order FROM gardens WHERE id = 'g1'")), 20);
  // Two updates in one transaction cause one notification, and the table is named once.
  EXPECT_THAT(notified, ElementsAre(Tables{"gardens"}));
  const auto queued = drainUploadQueue(temp_.database());
  ASSERT_EQ(queued.size(), 1u);
  // The two updates stay separate changes inside the single queued transaction; they are not
  // merged.
  EXPECT_EQ(queued[0].crud.size(), 2u);
  EXPECT_EQ(batch.size(), 0u);
}

TEST_F(AppDbTest, AFailedBatchRollsBackAndLosesItsUpdates) {
  auto batch = db().batch();
  batch.update("gardens", {{"sort_order", std::int64_t{10}}}, "id = ?", {std::string("g1")});
  // The first update is valid and this one fails, so g1 must return to its sort order of 2.
  batch.update("gardens", {{"missing_column", std::int64_t{1}}}, "id = ?", {std::string("g2")});
  EXPECT_THROW(batch.commit(), DatabaseError);
  EXPECT_EQ(firstIntValue(db().rawQuery("SELECT sort_order FROM gardens WHERE id = 'g1'")), 2);
  // A failed commit empties the batch as well, so using the object again cannot repeat half of the
  // old work.
  EXPECT_EQ(batch.size(), 0u);
  batch.commit();  // the lost updates do not come back
  EXPECT_EQ(firstIntValue(db().rawQuery("SELECT sort_order FROM gardens WHERE id = 'g1'")), 2);
}

TEST_F(AppDbTest, AnEmptyBatchOpensNoTransaction) {
  // Inside a running transaction a second one would be refused, so this shows none is opened.
  db().transaction([this](AppTxn&) { EXPECT_NO_THROW(db().batch().commit()); });
}

// Only the first column of the first row counts: a null there gives no value even though the next
// column holds 1. Numbers with a fraction are cut towards zero, so 2.9 becomes 2 and -2.9 becomes
// -2. Text counts as an integer if nothing but spaces surrounds the digits: \" -5 \" gives -5,
// while 12abc gives none. An empty text has no integer value but is still a text, unlike a missing
// one.
TEST(FirstValue, ReadsTheFirstValueOfTheFirstRow) {
  struct Case {
    Rows rows;
    std::optional<std::int64_t> integer;
    std::optional<std::string> text;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{Row{}}, std::nullopt, std::nullopt},
      {{Row{{"a", nullptr}, {"b", std::int64_t{1}}}}, std::nullopt, std::nullopt},
      {{Row{{"a", std::int64_t{42}}}, Row{{"a", std::int64_t{7}}}}, 42, "42"},
      {{Row{{"a", 2.9}}}, 2, "2.9"},
      {{Row{{"a", -2.9}}}, -2, "-2.9"},
      {{Row{{"a", 3.0}}}, 3, "3.0"},
      {{Row{{"a", std::string("17")}}}, 17, "17"},
      {{Row{{"a", std::string(" -5 ")}}}, -5, " -5 "},
      {{Row{{"a", std::string("12abc")}}}, std::nullopt, "12abc"},
      {{Row{{"a", std::string("")}}}, std::nullopt, ""},
  };
  // Both helpers read the same rows, so each case also shows where they differ: 3.0 is 3 as an
  // integer but keeps its decimal as text.
  for (const auto& c : cases) {
    EXPECT_EQ(firstIntValue(c.rows), c.integer);
    EXPECT_EQ(firstStringValue(c.rows), c.text);
  }
}

}  // namespace
}  // namespace melliwax
