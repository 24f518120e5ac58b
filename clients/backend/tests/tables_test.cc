// Tables and procedures against the local backend: writes as the signed-in owner, row-level
// security, the REST layer's refusals as code and message, and which requests are repeated.
#include "client_harness.h"

namespace melliwax::backend::testing {
namespace {

using devbackend::testing::newId;
using devbackend::testing::uniqueEmail;
using nlohmann::json;

// Each test gets an account of its own and a client signed in to it. The session is kept because
// rows need its user id to pass as the owner's.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string email = uniqueEmail();
    localBackend().signUp(email, "correct horse 7");
    user = std::make_unique<ClientUnderTest>(loop);
    session =
        loop.await<Session>([&](auto done) { (*user)->signInWithPassword(email, "correct horse 7", done); })
            .value();
  }
  // Runs even when an assertion ended the test early, so the reset is requested before the next
  // test either way.
  void TearDown() override { localBackend().post("/__test/reset", "{}"); }

  // A refused request throws from value(), so it cannot be mistaken for an empty result.
  json rowsWhere(const std::string& table, const std::string& column, const std::string& value) {
    return loop.await<json>([&](auto done) { (*user)->select(table, {{column, value}}, done); }).value();
  }
  Outcome<void> upsert(const json& row) {
    return loop.await<void>([&](auto done) { (*user)->upsert("gardens", row, done); });
  }

  MainLoop loop;
  std::unique_ptr<ClientUnderTest> user;
  Session session;
};

TEST_F(Tables, UpsertInsertsThenMergesUpdateAndRemoveByMatch) {
  std::string id = newId();
  ASSERT_TRUE(upsert({{"id", id}, {"user_id", session.user.id}, {"name", "Herbs"}, {"sessions", 1}}).ok());
  // The name is left out on purpose: a merge keeps "Herbs" and changes only sessions from 1 to 2,
  // while replacing the row would lose the name.
  ASSERT_TRUE(upsert({{"id", id}, {"user_id", session.user.id}, {"sessions", 2}}).ok());
  json rows = rowsWhere("gardens", "id", id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Herbs");
  EXPECT_EQ(rows[0]["sessions"], 2);

  ASSERT_TRUE(loop.await<void>([&](auto done) {
                    (*user)->update("gardens", json{{"name", "Roses"}}, {"id", id}, done);
                  })
                  .ok());
  EXPECT_EQ(rowsWhere("gardens", "id", id)[0]["name"], "Roses");
  ASSERT_TRUE(loop.await<void>([&](auto done) { (*user)->remove("gardens", {"id", id}, done); }).ok());
  EXPECT_TRUE(rowsWhere("gardens", "id", id).empty());
}

// The id holds characters that have a meaning in a query string, such as & = + % and #, and others
// that have one in the filter syntax, such as the comma and .eq. in its tail.
TEST_F(Tables, FilterValuesTravelAsDataWhateverTheirCharacters) {
  std::string id = "a&b=c+d%20e#f g,h.eq.x";
  ASSERT_TRUE(upsert({{"id", id}, {"user_id", session.user.id}, {"name", "odd"}}).ok());
  // A filter cut off at the & would ask for id "a" and hit this row. It must therefore not turn up
  // in the select and must outlive the remove.
  ASSERT_TRUE(upsert({{"id", "a"}, {"user_id", session.user.id}, {"name", "plain"}}).ok());
  json rows = rowsWhere("gardens", "id", id);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "odd");
  ASSERT_TRUE(loop.await<void>([&](auto done) { (*user)->remove("gardens", {"id", id}, done); }).ok());
  EXPECT_EQ(rowsWhere("gardens", "id", "a").size(), 1u);
}

// Each case breaks one rule and names the code and HTTP status to expect. 42501 and 23505 come
// from the database itself, for a missing privilege and a duplicate key; the PGRST codes come from
// the REST layer.
TEST_F(Tables, RefusalsCarryTheirCodes) {
  struct Case {
    std::string name;
    std::function<void(Callback<void>)> start;
    std::string code;
    int status;
  } cases[] = {
      {"row of another owner",
       [&](auto done) {
         (*user)->upsert("gardens", json{{"id", newId()}, {"user_id", "someone-else"}}, done);
       },
       "42501", 403},
      {"unknown column",
       [&](auto done) {
         (*user)->update("gardens", json{{"no_such_column", 1}}, {"id", "x"}, done);
       },
       "PGRST204", 400},
      {"unknown table",
       [&](auto done) {
         (*user)->remove("no_such_table", {"id", "x"}, done);
       },
       "PGRST205", 404},
      {"duplicate id in one batch",
       [&](auto done) {
         // One id used twice within a single insert collides with itself, so the case needs no row
         // prepared beforehand.
         std::string id = newId();
         (*user)->insert("gardens",
                         json::array({{{"id", id}, {"user_id", session.user.id}},
                                      {{"id", id}, {"user_id", session.user.id}}}),
                         done);
       },
       "23505", 409},
  };
  for (const auto& c : cases) {
    // failureOf throws if the call succeeded or failed with another type, so a wrong outcome ends
    // the test here.
    auto error = failureOf<RestError>(loop.await<void>(c.start));
    EXPECT_EQ(error.code(), c.code) << c.name;
    EXPECT_EQ(error.status(), c.status) << c.name;
    EXPECT_FALSE(std::string(error.what()).empty()) << c.name;
  }
}

// The names would alter the path or the query if they were pasted into a URL, or are empty or
// start with a digit.
TEST_F(Tables, NamesThatAreNotPlainIdentifiersAreRefusedBeforeSending) {
  for (std::string name : {"gardens?select=*", "../auth/v1/user", "", "gardens;drop", "1gardens"}) {
    auto outcome = loop.await<void>([&](auto done) { (*user)->remove(name, {"id", "x"}, done); });
    EXPECT_FALSE(outcome.ok()) << name;
    // The type tells who refused: an answer from the server would come as a RestError, as in the
    // refusals above.
    EXPECT_THROW(outcome.value(), std::invalid_argument) << name;
  }
}

TEST_F(Tables, InsertLeavesUnnamedColumnsToTheirDefaultsAndWorksSignedOut) {
  // A second client that never signs in; the fixture's own client is signed in and would not show
  // what an anonymous one may do.
  ClientUnderTest anonymous(loop);
  std::string device = newId();
  json events = json::array(
      {{{"device_id", device}, {"name", "app_open"}}, {{"device_id", device}, {"name", "focus_complete"}}});
  auto inserted = loop.await<void>([&](auto done) { anonymous->insert("analytics_events", events, done); });
  ASSERT_TRUE(inserted.ok());
  // Counted in the database itself, so the result does not depend on a select through the client.
  EXPECT_EQ(
      localBackend().sql("select count(*) from public.analytics_events where device_id = '" + device + "'"),
      "2");
}

TEST_F(Tables, ProcedureDeletesTheAccountAndAMissingOneIsReported) {
  auto missing =
      loop.await<json>([&](auto done) { (*user)->callProcedure("no_such_function", nullptr, done); });
  EXPECT_EQ(failureOf<RestError>(missing).code(), "PGRST202");

  // A garden is added first, so that the count of 0 at the end shows that the account's rows went
  // with it.
  ASSERT_TRUE(upsert({{"id", newId()}, {"user_id", session.user.id}}).ok());
  auto deleted =
      loop.await<json>([&](auto done) { (*user)->callProcedure("delete_account", nullptr, done); });
  ASSERT_TRUE(deleted.ok());
  // A procedure that returns nothing must succeed with a JSON null, not fail for want of a body.
  EXPECT_TRUE(deleted.value().is_null());
  EXPECT_EQ(localBackend().sql("select count(*) from auth.users where id::text = '" + session.user.id + "'"),
            "0");
  EXPECT_EQ(
      localBackend().sql("select count(*) from public.gardens where user_id = '" + session.user.id + "'"),
      "0");
}

// Fixes the number of attempts at three for an upsert and one for an insert. Repeating an upsert
// with the same id ends in the same row, whereas a repeated insert could add a second one if only
// the reply had been lost.
TEST_F(Tables, TransientFailuresAreRepeatedOnlyForIdempotentWrites) {
  const std::string unavailable = R"({"code":"PGRST002","message":"schema cache not ready"})";
  // The first two attempts get 503 and the third goes through, leaving one row.
  failNext(2, 503, unavailable);
  std::string id = newId();
  EXPECT_TRUE(upsert({{"id", id}, {"user_id", session.user.id}}).ok());
  EXPECT_EQ(rowsWhere("gardens", "id", id).size(), 1u);

  // A single failure is enough here: a second attempt would succeed, so both the reported error
  // and the count of 0 show that none was made.
  failNext(1, 503, unavailable);
  std::string device = newId();
  auto inserted = loop.await<void>([&](auto done) {
    (*user)->insert("analytics_events", json{{"device_id", device}, {"name", "x"}}, done);
  });
  EXPECT_EQ(failureOf<RestError>(inserted).code(), "PGRST002");
  EXPECT_EQ(
      localBackend().sql("select count(*) from public.analytics_events where device_id = '" + device + "'"),
      "0");

  // Three failures use up all three attempts, and the caller gets the last 503.
  failNext(3, 503, unavailable);
  auto givenUp = upsert({{"id", newId()}, {"user_id", session.user.id}});
  EXPECT_EQ(failureOf<RestError>(givenUp).status(), 503);
}

}  // namespace
}  // namespace melliwax::backend::testing
