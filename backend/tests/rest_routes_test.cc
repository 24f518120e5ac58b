// REST routes against a live cluster: what PostgreSQL's row-level security lets each caller
// do, atomic batches, the documented error codes, and the function calls.
#include "local_backend.h"

#include <gtest/gtest.h>

namespace devbackend::testing {
namespace {

LocalBackend& backend() { return LocalBackend::shared(); }

struct Account {
  std::string id;
  std::string token;
};

Account newAccount() {
  auto session = backend().signUp(uniqueEmail());
  return {session["user"]["id"], session["access_token"]};
}

json garden(const std::string& id, const std::string& owner, const std::string& name = "Herbs") {
  return {{"id", id}, {"user_id", owner}, {"name", name}, {"accent_color", 4294101324LL}, {"sessions", 0}};
}

const httplib::Headers kMerge = {{"Prefer", "resolution=merge-duplicates"}};

std::string countOf(const std::string& table, const std::string& owner) {
  return backend().sql("select count(*) from public." + table + " where user_id = '" + owner + "'");
}

TEST(RestRoutes, UpsertInsertsThenMergesAndReadsBack) {
  Account ana = newAccount();
  std::string id = newId();
  auto inserted = backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token, kMerge);
  EXPECT_EQ(inserted.status, 201) << inserted.body;
  EXPECT_TRUE(inserted.body.empty());
  auto merged = backend().post("/rest/v1/gardens?on_conflict=id", garden(id, ana.id, "Roses").dump(),
                               ana.token, {{"Prefer", "resolution=merge-duplicates, return=representation"}});
  EXPECT_EQ(merged.status, 200) << merged.body;
  EXPECT_EQ(merged.parsed()[0]["name"], "Roses");
  auto read = backend().get("/rest/v1/gardens?select=id,name,accent_color&id=eq." + id, ana.token);
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(read.parsed(), json::array({{{"id", id}, {"name", "Roses"}, {"accent_color", 4294101324LL}}}));
  auto single = backend().get("/rest/v1/gardens?id=eq." + id, ana.token,
                              {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(single.parsed()["id"], id);
  auto none = backend().get("/rest/v1/gardens?id=eq.missing", ana.token,
                            {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(none.status, 406);
  EXPECT_EQ(none.parsed()["code"], "PGRST116");
}

TEST(RestRoutes, UpdateAndDeleteByIdWithAndWithoutRepresentation) {
  Account ana = newAccount();
  std::string id = newId();
  ASSERT_EQ(backend()
                .post("/rest/v1/flowers", json{{"id", id}, {"user_id", ana.id}, {"title", "Draft"}}.dump(),
                      ana.token)
                .status,
            201);
  auto patched =
      backend().patch("/rest/v1/flowers?id=eq." + id, R"({"title": "Final", "is_completed": 1})", ana.token);
  EXPECT_EQ(patched.status, 204);
  EXPECT_EQ(backend().sql("select title || is_completed from public.flowers where id = '" + id + "'"),
            "Final1");
  auto nothing = backend().patch("/rest/v1/flowers?id=eq.unknown", R"({"title": "x"})", ana.token,
                                 {{"Prefer", "return=representation"}});
  EXPECT_EQ(nothing.status, 200);
  EXPECT_EQ(nothing.parsed(), json::array());
  auto removed =
      backend().del("/rest/v1/flowers?id=eq." + id, ana.token, {{"Prefer", "return=representation"}});
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.parsed()[0]["title"], "Final");
  EXPECT_EQ(countOf("flowers", ana.id), "0");
}

TEST(RestRoutes, RowLevelSecurityKeepsOtherUsersRowsOutOfReach) {
  Account ana = newAccount();
  Account bo = newAccount();
  std::string id = newId();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token).status, 201);

  EXPECT_EQ(backend().get("/rest/v1/gardens?id=eq." + id, bo.token).parsed(), json::array());
  EXPECT_EQ(backend().patch("/rest/v1/gardens?id=eq." + id, R"({"name": "Mine now"})", bo.token).status, 204);
  EXPECT_EQ(backend().del("/rest/v1/gardens?id=eq." + id, bo.token).status, 204);
  EXPECT_EQ(backend().sql("select name from public.gardens where id = '" + id + "'"), "Herbs");

  auto foreign = backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump(), bo.token);
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.parsed()["code"], "42501");
  auto takeover = backend().post("/rest/v1/gardens", garden(id, bo.id).dump(), bo.token, kMerge);
  EXPECT_EQ(takeover.status, 403) << takeover.body;
  auto moved = backend().patch("/rest/v1/gardens?id=eq." + id, json{{"user_id", bo.id}}.dump(), ana.token);
  EXPECT_EQ(moved.status, 403);
  auto anonymous = backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump());
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.parsed()["code"], "42501");
  EXPECT_EQ(backend().sql("select user_id from public.gardens where id = '" + id + "'"), ana.id);
  EXPECT_EQ(countOf("gardens", ana.id), "1");
}

TEST(RestRoutes, BatchesAreAllOrNothing) {
  Account ana = newAccount();
  Account bo = newAccount();
  std::string existing = newId();
  ASSERT_EQ(
      backend()
          .post("/rest/v1/focus_sessions", json{{"id", existing}, {"user_id", ana.id}}.dump(), ana.token)
          .status,
      201);

  json foreignInBatch = json::array({{{"id", newId()}, {"user_id", ana.id}, {"duration_minutes", 25}},
                                     {{"id", newId()}, {"user_id", bo.id}, {"duration_minutes", 25}}});
  auto refused = backend().post("/rest/v1/focus_sessions", foreignInBatch.dump(), ana.token, kMerge);
  EXPECT_EQ(refused.status, 403);
  json duplicateInBatch =
      json::array({{{"id", newId()}, {"user_id", ana.id}}, {{"id", existing}, {"user_id", ana.id}}});
  auto conflict = backend().post("/rest/v1/focus_sessions", duplicateInBatch.dump(), ana.token);
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.parsed()["code"], "23505");
  json badValueInBatch = json::array({{{"id", newId()}, {"user_id", ana.id}, {"started_at", 1}},
                                      {{"id", newId()}, {"user_id", ana.id}, {"started_at", "soon"}}});
  auto badValue = backend().post("/rest/v1/focus_sessions", badValueInBatch.dump(), ana.token);
  EXPECT_EQ(badValue.status, 400);
  EXPECT_EQ(badValue.parsed()["code"], "22P02");
  EXPECT_EQ(countOf("focus_sessions", ana.id), "1");
  EXPECT_EQ(countOf("focus_sessions", bo.id), "0");

  json good = json::array(
      {{{"id", newId()}, {"user_id", ana.id}, {"started_at", 1}}, {{"id", newId()}, {"user_id", ana.id}}});
  auto stored = backend().post("/rest/v1/focus_sessions?columns=\"id\",\"user_id\",\"started_at\"",
                               good.dump(), ana.token);
  EXPECT_EQ(stored.status, 201) << stored.body;
  EXPECT_EQ(countOf("focus_sessions", ana.id), "3");
  auto uneven = backend().post("/rest/v1/focus_sessions", good.dump(), ana.token);
  EXPECT_EQ(uneven.parsed()["code"], "PGRST102");
}

TEST(RestRoutes, IgnoredDuplicatesOrderAndLimit) {
  Account ana = newAccount();
  std::string first = newId();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(first, ana.id, "B").dump(), ana.token).status, 201);
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), ana.id, "A").dump(), ana.token).status, 201);
  auto ignored = backend().post("/rest/v1/gardens", garden(first, ana.id, "Changed").dump(), ana.token,
                                {{"Prefer", "resolution=ignore-duplicates"}});
  EXPECT_EQ(ignored.status, 201) << ignored.body;
  EXPECT_EQ(backend().sql("select name from public.gardens where id = '" + first + "'"), "B");
  auto ordered =
      backend().get("/rest/v1/gardens?select=name&order=name.desc&limit=1&user_id=eq." + ana.id, ana.token);
  EXPECT_EQ(ordered.parsed(), json::array({{{"name", "B"}}}));
  auto skipped = backend().get("/rest/v1/gardens?select=name&order=name.asc&offset=1", ana.token);
  EXPECT_EQ(skipped.parsed(), json::array({{{"name", "B"}}}));
}

TEST(RestRoutes, UnfilteredUpdateAndDeleteAreRefused) {
  Account ana = newAccount();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump(), ana.token).status, 201);
  auto update = backend().patch("/rest/v1/gardens", R"({"name": "all"})", ana.token);
  EXPECT_EQ(update.status, 400);
  EXPECT_EQ(update.parsed()["code"], "21000");
  auto remove = backend().del("/rest/v1/gardens", ana.token);
  EXPECT_EQ(remove.parsed()["code"], "21000");
  EXPECT_EQ(countOf("gardens", ana.id), "1");
}

TEST(RestRoutes, ExpiredAndForgedTokensGetTheJwtCodes) {
  Account ana = newAccount();
  std::string forged = ana.token.substr(0, ana.token.rfind('.') + 1) + "c2lnbmF0dXJl";
  auto bad = backend().get("/rest/v1/gardens", forged);
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(bad.parsed()["code"], "PGRST301");
  EXPECT_NE(bad.header("WWW-Authenticate").find("invalid_token"), std::string::npos);
  backend().post("/__test/clock/advance", R"({"seconds": 3600})");
  auto expired = backend().get("/rest/v1/gardens", ana.token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.parsed()["code"], "PGRST303");
  EXPECT_NE(expired.header("WWW-Authenticate").find("JWT expired"), std::string::npos);
}

TEST(RestRoutes, DeleteAccountRemovesTheAccountAndItsRows) {
  Account ana = newAccount();
  Account bo = newAccount();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump(), ana.token).status, 201);
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), bo.id).dump(), bo.token).status, 201);
  EXPECT_EQ(backend().post("/rest/v1/rpc/delete_account", "", "").status, 401);
  auto deleted = backend().post("/rest/v1/rpc/delete_account", "{}", ana.token);
  EXPECT_EQ(deleted.status, 204) << deleted.body;
  EXPECT_EQ(countOf("gardens", ana.id), "0");
  EXPECT_EQ(countOf("gardens", bo.id), "1");
  EXPECT_EQ(backend().sql("select count(*) from auth.users where id = '" + ana.id + "'"), "0");
  EXPECT_EQ(backend().get("/auth/v1/user", ana.token).parsed()["error_code"], "user_not_found");

  auto unknown = backend().post("/rest/v1/rpc/purge_everything", "{}", bo.token);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.parsed()["code"], "PGRST202");
  httplib::Client client("127.0.0.1", backend().port());
  auto form = client.Post("/rest/v1/rpc/delete_account",
                          {{"apikey", backend().key()}, {"Authorization", "Bearer " + bo.token}}, "",
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 404);
  EXPECT_EQ(countOf("gardens", bo.id), "1");
}

TEST(RestRoutes, AnalyticsEventsAreWriteOnly) {
  json events = json::array({{{"device_id", "d1"},
                              {"name", "focus_start"},
                              {"params", {{"work_minutes", 25}}},
                              {"platform", "linux"},
                              {"app_version", "0.1.0"},
                              {"client_ts", "2026-01-05T08:14:03.512Z"}}});
  EXPECT_EQ(backend().post("/rest/v1/analytics_events", events.dump()).status, 201);
  EXPECT_EQ(
      backend().sql("select params->>'work_minutes' from public.analytics_events where device_id = 'd1'"),
      "25");
  EXPECT_EQ(backend().get("/rest/v1/analytics_events").status, 401);
}

TEST(SideRoutes, ManifestIsServedAndFeedbackIsStored) {
  httplib::Client client("127.0.0.1", backend().port());
  auto manifest = client.Get("/apps/melliwax/versions.json");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, 200);
  EXPECT_TRUE(json::parse(manifest->body)["linux"]["version"].is_string());

  json feedback = {{"bundle_identifier", "melliwax"},
                   {"description", "Lovely bees"},
                   {"email", "a@b.org"},
                   {"platform", "Debian 12"}};
  auto stored = client.Post("/api/v1/feedback", feedback.dump(), "application/json");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 201);
  EXPECT_EQ(backend().sql("select description from dashboard.feedback where email = 'a@b.org'"),
            "Lovely bees");
  feedback.erase("platform");
  EXPECT_EQ(client.Post("/api/v1/feedback", feedback.dump(), "application/json")->status, 400);
}

}  // namespace
}  // namespace devbackend::testing
