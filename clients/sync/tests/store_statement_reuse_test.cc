// Statements are kept prepared from one run of their text to the next: a kept statement must
// never be shared by two runs at once, nor hold on to a run that ended early.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "temp_store.h"

namespace melliwax::sync::testing {
namespace {

constexpr char kSelectNames[] = "SELECT name FROM gardens ORDER BY name";

class StatementReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) {
      database().execute("INSERT INTO gardens (id, user_id, name) VALUES (?, 'u1', ?)",
                         {std::string(name), name});
    }
  }
  SyncDatabase& database() { return store_.database(); }
  std::vector<std::string> names() {
    std::vector<std::string> result;
    database().forEachRow(kSelectNames, {}, [&result](const Row& row) {
      result.push_back(std::get<std::string>(row.at("name")));
    });
    return result;
  }
  TempStore store_;
};

TEST_F(StatementReuseTest, ARunInsideARunOfTheSameTextReadsItsOwnRows) {
  std::vector<std::string> outer;
  std::vector<std::vector<std::string>> inner;
  database().forEachRow(kSelectNames, {}, [&](const Row& row) {
    outer.push_back(std::get<std::string>(row.at("name")));
    inner.push_back(names());
  });
  EXPECT_EQ(outer, (std::vector<std::string>{"a", "b", "c"}));
  for (const auto& rows : inner) EXPECT_EQ(rows, outer);
}

TEST_F(StatementReuseTest, ARunThatEndsEarlyLeavesNothingOpen) {
  std::set<std::string> told;
  const auto listening = database().onChange([&told](const std::set<std::string>& tables) { told = tables; });
  // Read one row, then leave.
  EXPECT_THROW(
      database().forEachRow(kSelectNames, {}, [](const Row&) { throw std::runtime_error("enough"); }),
      std::runtime_error);
  // A statement still stepping would keep this write from committing, and listeners from
  // hearing of it.
  database().execute("INSERT INTO gardens (id, user_id, name) VALUES ('d', 'u1', 'd')");
  EXPECT_EQ(told, std::set<std::string>{"gardens"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(StatementReuseTest, AFailedWriteRunsAgainWithOtherArguments) {
  const std::string insert = "INSERT INTO gardens (id, user_id, name) VALUES (?, 'u1', ?)";
  EXPECT_THROW(database().execute(insert, {std::string("a"), std::string("again")}), std::exception);
  database().execute(insert, {std::string("e"), std::string("e")});
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "e"}));
  database().writeTransaction([&insert](SqlExecutor& context) {
    context.execute(insert, {std::string("f"), std::string("f")});
  });
  EXPECT_EQ(names().back(), "f");
}

}  // namespace
}  // namespace melliwax::sync::testing
