// REST routes against a live cluster: what PostgreSQL's row-level security lets each caller
// do, atomic batches, the documented error codes, and the function calls.
#include "local_backend.h"

#include <gtest/gtest.h>

#include <set>

namespace devbackend::testing {
namespace {

// The tests share one running backend, and rows stay after a test ends. Each test therefore works
// with new accounts, ids or device names where its counts depend on them.
LocalBackend& backend() { return LocalBackend::shared(); }

// The id goes into the user_id of rows, and the token is the bearer that makes a request count as
// this user's.
struct Account {
  std::string id;
  std::string token;
};

// Takes both fields from the session that the verify step returns. A missing one is null, and
// turning it into a string throws, so the test stops here and not at some later comparison.
Account newAccount() {
  auto session = backend().signUp(uniqueEmail());
  return {session["user"]["id"], session["access_token"]};
}

// The colour is above 2147483647, the largest signed 32-bit value, so it also checks that large
// integers survive the trip through JSON and the table.
json garden(const std::string& id, const std::string& owner, const std::string& name = "Herbs") {
  return {{"id", id}, {"user_id", owner}, {"name", name}, {"accent_color", 4294101324LL}, {"sessions", 0}};
}

// Turns a POST into an upsert; without this header, an id that is already stored is answered with
// 409.
const httplib::Headers kMerge = {{"Prefer", "resolution=merge-duplicates"}};

// Counts through sql() as the cluster's owner and not through the REST routes, so the result does
// not depend on what a caller may see. The count comes back as text, hence comparisons with "1"
// and not 1.
std::string countOf(const std::string& table, const std::string& owner) {
  return backend().sql("select count(*) from public." + table + " where user_id = '" + owner + "'");
}

// Posts the same id twice and tells the two outcomes apart by status: 201 for the insert, 200 for
// the merge into the existing row.
TEST(RestRoutes, UpsertInsertsThenMergesAndReadsBack) {
  Account ana = newAccount();
  std::string id = newId();
  auto inserted = backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token, kMerge);
  EXPECT_EQ(inserted.status, 201) << inserted.body;
  // No representation was asked for, so a successful write has an empty body.
  EXPECT_TRUE(inserted.body.empty());
  auto merged = backend().post("/rest/v1/gardens?on_conflict=id", garden(id, ana.id, "Roses").dump(),
                               ana.token, {{"Prefer", "resolution=merge-duplicates, return=representation"}});
  EXPECT_EQ(merged.status, 200) << merged.body;
  EXPECT_EQ(merged.parsed()[0]["name"], "Roses");
  auto read = backend().get("/rest/v1/gardens?select=id,name,accent_color&id=eq." + id, ana.token);
  ASSERT_EQ(read.status, 200);
  // Comparing the whole array also proves that columns outside select, such as user_id and
  // sessions, are left out.
  EXPECT_EQ(read.parsed(), json::array({{{"id", id}, {"name", "Roses"}, {"accent_color", 4294101324LL}}}));
  // This Accept type asks for one bare object in place of an array. With no matching row there is
  // nothing to return in that form, so the next request gets 406 and not an empty list.
  auto single = backend().get("/rest/v1/gardens?id=eq." + id, ana.token,
                              {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(single.parsed()["id"], id);
  auto none = backend().get("/rest/v1/gardens?id=eq.missing", ana.token,
                            {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(none.status, 406);
  EXPECT_EQ(none.parsed()["code"], "PGRST116");
}

// Follows one row through insert, patch and delete. Without a Prefer header the patch answers 204
// and has to be checked in the database; with return=representation the reply carries the affected
// rows.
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
  // Joins both patched columns into one value, since sql() returns a single field: "Final" and 1
  // give "Final1".
  EXPECT_EQ(backend().sql("select title || is_completed from public.flowers where id = '" + id + "'"),
            "Final1");
  // Matching no row is not an error: the reply is 200 with an empty array.
  auto nothing = backend().patch("/rest/v1/flowers?id=eq.unknown", R"({"title": "x"})", ana.token,
                                 {{"Prefer", "return=representation"}});
  EXPECT_EQ(nothing.status, 200);
  EXPECT_EQ(nothing.parsed(), json::array());
  auto removed =
      backend().del("/rest/v1/flowers?id=eq." + id, ana.token, {{"Prefer", "return=representation"}});
  EXPECT_EQ(removed.status, 200);
  // The reply holds the deleted row as it last stood, with the title from the patch and not
  // "Draft".
  EXPECT_EQ(removed.parsed()[0]["title"], "Final");
  EXPECT_EQ(countOf("flowers", ana.id), "0");
}

TEST(RestRoutes, RowLevelSecurityKeepsOtherUsersRowsOutOfReach) {
  Account ana = newAccount();
  Account bo = newAccount();
  std::string id = newId();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token).status, 201);

  // Ana's row does not exist as far as Bo's requests can tell. His read is empty, and his patch
  // and delete succeed on zero rows, so their 204 proves nothing by itself; the owner's query
  // below shows that the row was left alone.
  EXPECT_EQ(backend().get("/rest/v1/gardens?id=eq." + id, bo.token).parsed(), json::array());
  EXPECT_EQ(backend().patch("/rest/v1/gardens?id=eq." + id, R"({"name": "Mine now"})", bo.token).status, 204);
  EXPECT_EQ(backend().del("/rest/v1/gardens?id=eq." + id, bo.token).status, 204);
  EXPECT_EQ(backend().sql("select name from public.gardens where id = '" + id + "'"), "Herbs");

  // Bo inserts a new row in Ana's name. This one is refused openly with 403, because the row he
  // sends breaks the policy, whereas a row hidden from him merely fails to match.
  auto foreign = backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump(), bo.token);
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.parsed()["code"], "42501");
  // The body names Bo as owner, so as a new row it would be allowed. The id belongs to Ana's row,
  // though, and the merge must be refused and not overwrite a row Bo cannot see.
  auto takeover = backend().post("/rest/v1/gardens", garden(id, bo.id).dump(), bo.token, kMerge);
  EXPECT_EQ(takeover.status, 403) << takeover.body;
  // Ana may update her row but not give it away, since the changed row would no longer be hers.
  auto moved = backend().patch("/rest/v1/gardens?id=eq." + id, json{{"user_id", bo.id}}.dump(), ana.token);
  EXPECT_EQ(moved.status, 403);
  // Sent without a bearer token. The code is the same 42501, but the status is 401 because no user
  // is signed in, against 403 for a known user.
  auto anonymous = backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump());
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.parsed()["code"], "42501");
  // After all the refused writes the row still has its first owner, and no second one was stored
  // under Ana's id.
  EXPECT_EQ(backend().sql("select user_id from public.gardens where id = '" + id + "'"), ana.id);
  EXPECT_EQ(countOf("gardens", ana.id), "1");
}

// Sends three batches that each pair an acceptable row with a bad one, and expects none of their
// rows to be stored. The row inserted first is the only one that should be counted afterwards.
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
  // The fresh id comes first and the taken one second, so the conflict appears only after a row
  // that could have been stored alone.
  json duplicateInBatch =
      json::array({{{"id", newId()}, {"user_id", ana.id}}, {{"id", existing}, {"user_id", ana.id}}});
  auto conflict = backend().post("/rest/v1/focus_sessions", duplicateInBatch.dump(), ana.token);
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.parsed()["code"], "23505");
  // started_at takes a number: 1 is accepted, "soon" cannot be converted, and the whole batch
  // fails with it.
  json badValueInBatch = json::array({{{"id", newId()}, {"user_id", ana.id}, {"started_at", 1}},
                                      {{"id", newId()}, {"user_id", ana.id}, {"started_at", "soon"}}});
  auto badValue = backend().post("/rest/v1/focus_sessions", badValueInBatch.dump(), ana.token);
  EXPECT_EQ(badValue.status, 400);
  EXPECT_EQ(badValue.parsed()["code"], "22P02");
  // The single row is the one stored at the start; had any batch been applied in part, Ana would
  // have at least two.
  EXPECT_EQ(countOf("focus_sessions", ana.id), "1");
  EXPECT_EQ(countOf("focus_sessions", bo.id), "0");

  // The second row has no started_at. The columns parameter names the full set of keys, so rows of
  // different shape are accepted here.
  json good = json::array(
      {{{"id", newId()}, {"user_id", ana.id}, {"started_at", 1}}, {{"id", newId()}, {"user_id", ana.id}}});
  auto stored = backend().post("/rest/v1/focus_sessions?columns=\"id\",\"user_id\",\"started_at\"",
                               good.dump(), ana.token);
  EXPECT_EQ(stored.status, 201) << stored.body;
  // One row from the start plus the two in this batch.
  EXPECT_EQ(countOf("focus_sessions", ana.id), "3");
  // The same body without columns is refused for its uneven keys. Its ids are stored by now, so
  // getting PGRST102 and not 23505 shows that the shape is checked before the insert.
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
  // The status is 201 although no row was added; only the name read next shows that the duplicate
  // was skipped and not merged.
  EXPECT_EQ(ignored.status, 201) << ignored.body;
  EXPECT_EQ(backend().sql("select name from public.gardens where id = '" + first + "'"), "B");
  // Of "A" and "B", descending order puts "B" first and limit=1 drops "A".
  auto ordered =
      backend().get("/rest/v1/gardens?select=name&order=name.desc&limit=1&user_id=eq." + ana.id, ana.token);
  EXPECT_EQ(ordered.parsed(), json::array({{{"name", "B"}}}));
  // Has no user_id filter: row-level security alone narrows the result to Ana's two rows, and
  // offset=1 then skips "A".
  auto skipped = backend().get("/rest/v1/gardens?select=name&order=name.asc&offset=1", ana.token);
  EXPECT_EQ(skipped.parsed(), json::array({{{"name", "B"}}}));
}

// Percent-encodes a query value, as a client does.
std::string encode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would be invalid for isalnum and would give a
  // negative index into hex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out.push_back(static_cast<char>(c));
    } else {
      // Writes the high and then the low four bits as hex digits. '(' is 0x28 and becomes "%28"; a
      // literal '%' is 0x25 and becomes "%25".
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

// Collects names in a set because the requests ask for no order, so comparisons must not depend on
// it.
std::set<std::string> namesOf(const Reply& reply) {
  std::set<std::string> names;
  for (const auto& row : reply.parsed()) names.insert(row["name"].get<std::string>());
  return names;
}

TEST(RestRoutes, InLikeAndIlikeFiltersMatchOnlyTheirRows) {
  Account ana = newAccount();
  Account bo = newAccount();
  // Most of these names contain characters with a meaning in filter lists, SQL strings or LIKE
  // patterns: comma, quotes, brackets and percent sign.
  for (const char* name : {"Herbs", "Roses", "Rose, red", "it's", "Sun(flower)", "say \"hi\"", "100%"}) {
    ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), ana.id, name).dump(), ana.token).status,
              201);
  }
  // Bo's garden fits several of the filters below, so a leak past row-level security would show up
  // as an extra name.
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), bo.id, "Roses of Bo").dump(), bo.token).status,
            201);
  // In a list, double quotes protect commas and brackets, and a backslash escapes a quote inside
  // them. In like and ilike, * is the wildcard. A plain % acts as one too: "like.*%*" expects all
  // seven names, where a literal percent sign would match only "100%". Filters containing SQL must
  // be taken as ordinary text that matches nothing.
  struct Case {
    std::string filter;  // before encoding
    std::set<std::string> names;
  } cases[] = {
      {"in.(Herbs,Roses)", {"Herbs", "Roses"}},
      {"in.(\"Rose, red\",Herbs)", {"Rose, red", "Herbs"}},
      {"in.(\"Sun(flower)\")", {"Sun(flower)"}},
      {"in.(\"say \\\"hi\\\"\")", {"say \"hi\""}},
      {"in.()", {}},
      {"in.(Roses of Bo)", {}},
      {"in.(\"x') or true --\")", {}},
      {"like.Ros*", {"Roses", "Rose, red"}},
      {"like.ros*", {}},
      {"ilike.*ROS*", {"Roses", "Rose, red"}},
      {"ilike.it's", {"it's"}},
      {"like.*%*", {"Herbs", "Roses", "Rose, red", "it's", "Sun(flower)", "say \"hi\"", "100%"}},
      {"like.' or '1'='1", {}},
      {"ilike.*'; drop table public.gardens; --*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    auto reply = backend().get("/rest/v1/gardens?select=name&name=" + encode(c.filter), ana.token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(namesOf(reply), c.names);
  }
  // All seven rows are still there, so the SQL inside the filters was never run.
  EXPECT_EQ(countOf("gardens", ana.id), "7");

  // Malformed filters, in order: a list without brackets, a quote left open, a quote inside an
  // unquoted item, text after the closing bracket, and two operators without a value. They must be
  // refused and not treated as matching nothing.
  for (const char* filter : {"in.Herbs", "in.(\"open", "in.(a\"b)", "in.(a)b)", "like", "ilike"}) {
    SCOPED_TRACE(filter);
    auto refused = backend().get("/rest/v1/gardens?name=" + encode(filter), ana.token);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.parsed()["code"], "PGRST100");
  }

  // The filters pick the rows of writes too, and row-level security still hides Bo's.
  auto removed = backend().del("/rest/v1/gardens?name=" + encode("in.(Herbs,Roses of Bo)"), ana.token,
                               {{"Prefer", "return=representation"}});
  EXPECT_EQ(namesOf(removed), std::set<std::string>{"Herbs"});
  // Herbs is gone by now, so two of Ana's names start with "rose" in any case. "Roses of Bo" fits
  // the pattern as well and must stay untouched.
  auto renamed = backend().patch("/rest/v1/gardens?name=" + encode("ilike.rose*"), R"({"sessions": 3})",
                                 ana.token, {{"Prefer", "return=representation"}});
  // The extra parentheses keep the macro from taking the comma between the names as the start of
  // another argument.
  EXPECT_EQ(namesOf(renamed), (std::set<std::string>{"Roses", "Rose, red"}));
  EXPECT_EQ(countOf("gardens", bo.id), "1");
  EXPECT_EQ(backend().sql("select sessions from public.gardens where user_id = '" + bo.id + "'"), "0");
}

TEST(RestRoutes, MissingDefaultFillsLeftOutKeysWithTheColumnDefault) {
  // These rows have no owner, so a device id made for this test separates them from other events.
  std::string device = "missing-" + newId();
  // The three forms params can take: left out, given a value, and sent as an explicit null.
  json rows = json::array({{{"device_id", device}, {"name", "a"}},
                           {{"device_id", device}, {"name", "b"}, {"params", {{"k", 1}}}},
                           {{"device_id", device}, {"name", "c"}, {"params", nullptr}}});
  std::string path = "/rest/v1/analytics_events?columns=device_id,name,params";
  // Without the preference a left-out key is null, which the NOT NULL column refuses: nothing stored.
  auto refused = backend().post(path, rows.dump());
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_EQ(refused.parsed()["code"], "23502");
  EXPECT_EQ(backend().sql("select count(*) from public.analytics_events where device_id = '" + device + "'"),
            "0");
  // With it, the left-out key takes the default; a key sent as null stays null and fails the same way.
  auto withNull = backend().post(path, rows.dump(), "", {{"Prefer", "missing=default"}});
  EXPECT_EQ(withNull.status, 400) << withNull.body;
  // Drops the row with the explicit null, leaving "a" without params and "b" with its own value.
  rows.erase(2);
  auto stored = backend().post(path, rows.dump(), "", {{"Prefer", "return=minimal, missing=default"}});
  EXPECT_EQ(stored.status, 201) << stored.body;
  // Row "a" received the column default {}, while "b" kept what it sent; ordering by name makes
  // the joined text predictable.
  EXPECT_EQ(backend().sql("select string_agg(name || '=' || params::text, ' ' order by name) from "
                          "public.analytics_events where device_id = '" +
                          device + "'"),
            "a={} b={\"k\": 1}");

  // However many rows a body holds, they travel as one parameter (PostgreSQL takes at most 65,535).
  json many = json::array();
  // 70,000 rows would pass the limit even with one parameter each. The rows leave out device_id,
  // so the expected 23502 comes from the table's NOT NULL check and shows that the statement got
  // that far.
  for (int i = 0; i < 70000; ++i) many.push_back({{"name", "n"}});
  auto tooMany = backend().post(path, many.dump(), "", {{"Prefer", "missing=default"}});
  EXPECT_EQ(tooMany.status, 400);
  EXPECT_EQ(tooMany.parsed()["code"], "23502");

  // An upsert that leaves a key out resets it to the default only when asked to.
  Account ana = newAccount();
  std::string id = newId();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token).status, 201);
  // columns lists name but the row leaves it out, so the merge resets it to its default, null.
  // accent_color is not listed and keeps its stored value.
  auto merged = backend().post(
      "/rest/v1/gardens?columns=id,user_id,name", json::array({{{"id", id}, {"user_id", ana.id}}}).dump(),
      ana.token, {{"Prefer", "resolution=merge-duplicates, missing=default, return=representation"}});
  EXPECT_EQ(merged.status, 200) << merged.body;
  EXPECT_EQ(merged.parsed()[0]["name"], nullptr);
  EXPECT_EQ(merged.parsed()[0]["accent_color"], 4294101324LL);
}

// Signs tokens that differ only in their role claim, so a refusal must come from the role and not
// from the signature, the user or the expiry.
TEST(RestRoutes, RoleClaimMustNameAnApiRole) {
  Account ana = newAccount();
  std::string id = newId();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(id, ana.id).dump(), ana.token).status, 201);
  // The test route signs whatever claims it is given. A null role leaves the claim out altogether,
  // and exp lies about 74 years after iat, so expiry plays no part.
  auto sign = [&](const json& role) {
    json claims = {{"sub", ana.id}, {"aud", "authenticated"}, {"iat", 1767600000}, {"exp", 4102444800LL}};
    if (!role.is_null()) claims["role"] = role;
    return backend()
        .post("/__test/sign", json{{"claims", claims}}.dump())
        .parsed()["token"]
        .get<std::string>();
  };
  // Names of database roles, an empty string, a name carrying SQL and a number: all must get the
  // same code and "does not exist" message.
  for (const json& role : {json("service_role"), json("postgres"), json("authenticator"), json(""),
                           json("authenticated\"; drop table public.gardens; --"), json(5)}) {
    SCOPED_TRACE(role.dump());
    std::string token = sign(role);
    auto read = backend().get("/rest/v1/gardens?id=eq." + id, token);
    EXPECT_EQ(read.status, 401) << read.body;
    EXPECT_EQ(read.parsed()["code"], "22023");
    EXPECT_NE(read.parsed()["message"].get<std::string>().find("does not exist"), std::string::npos);
    auto write = backend().patch("/rest/v1/gardens?id=eq." + id, R"({"name": "taken"})", token);
    EXPECT_EQ(write.status, 401);
  }
  // Read as the owner, this shows that none of the patches changed the name and that the table is
  // still there.
  EXPECT_EQ(backend().sql("select name from public.gardens where id = '" + id + "'"), "Herbs");
  // The role's own token reads its rows; without a role claim the caller is anonymous, and the
  // anonymous role may not read the table at all.
  EXPECT_EQ(backend().get("/rest/v1/gardens?id=eq." + id, sign("authenticated")).parsed().size(), 1u);
  auto anonymous = backend().get("/rest/v1/gardens?id=eq." + id, sign(nullptr));
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.parsed()["code"], "42501");
}

// A write without a filter is refused even though row-level security would have limited it to the
// caller's own rows.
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
  // Keeps the header and claims up to the last dot and swaps the signature, so "h.p.s" becomes
  // "h.p." plus other text. Only the signature check can reject this token.
  std::string forged = ana.token.substr(0, ana.token.rfind('.') + 1) + "c2lnbmF0dXJl";
  auto bad = backend().get("/rest/v1/gardens", forged);
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(bad.parsed()["code"], "PGRST301");
  EXPECT_NE(bad.header("WWW-Authenticate").find("invalid_token"), std::string::npos);
  // Moves the backend's clock on by an hour, so Ana's token expires without waiting. Nothing here
  // sets it back, so a test that runs later should sign up anew and not reuse an older token.
  backend().post("/__test/clock/advance", R"({"seconds": 3600})");
  auto expired = backend().get("/rest/v1/gardens", ana.token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.parsed()["code"], "PGRST303");
  EXPECT_NE(expired.header("WWW-Authenticate").find("JWT expired"), std::string::npos);
}

// Gives Bo a garden as well, so the test can tell removing one account's rows from emptying the
// table.
TEST(RestRoutes, DeleteAccountRemovesTheAccountAndItsRows) {
  Account ana = newAccount();
  Account bo = newAccount();
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), ana.id).dump(), ana.token).status, 201);
  ASSERT_EQ(backend().post("/rest/v1/gardens", garden(newId(), bo.id).dump(), bo.token).status, 201);
  // Sends the key but no bearer token, so there is no account to delete and the call is refused.
  EXPECT_EQ(backend().post("/rest/v1/rpc/delete_account", "", "").status, 401);
  auto deleted = backend().post("/rest/v1/rpc/delete_account", "{}", ana.token);
  EXPECT_EQ(deleted.status, 204) << deleted.body;
  EXPECT_EQ(countOf("gardens", ana.id), "0");
  EXPECT_EQ(countOf("gardens", bo.id), "1");
  EXPECT_EQ(backend().sql("select count(*) from auth.users where id = '" + ana.id + "'"), "0");
  // The token outlives its account: it is still accepted as a token, but the user it names is
  // gone, hence user_not_found.
  EXPECT_EQ(backend().get("/auth/v1/user", ana.token).parsed()["error_code"], "user_not_found");

  auto unknown = backend().post("/rest/v1/rpc/purge_everything", "{}", bo.token);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.parsed()["code"], "PGRST202");
  // post() fixes the content type to application/json, so sending a form needs a client of its
  // own, with both headers added by hand.
  httplib::Client client("127.0.0.1", backend().port());
  auto form = client.Post("/rest/v1/rpc/delete_account",
                          {{"apikey", backend().key()}, {"Authorization", "Bearer " + bo.token}}, "",
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 404);
  // Bo's token was valid, so the remaining row proves that the form request never ran the
  // function.
  EXPECT_EQ(countOf("gardens", bo.id), "1");
}

// Calls without a bearer token may insert events but not read them, so the stored row is checked
// through sql().
TEST(RestRoutes, AnalyticsEventsAreWriteOnly) {
  json events = json::array({{{"device_id", "d1"},
                              {"name", "focus_start"},
                              {"params", {{"work_minutes", 25}}},
                              {"platform", "linux"},
                              {"app_version", "0.1.0"},
                              {"client_ts", "2026-01-05T08:14:03.512Z"}}});
  EXPECT_EQ(backend().post("/rest/v1/analytics_events", events.dump()).status, 201);
  // ->> extracts the value as text, so the number 25 compares equal to "25".
  EXPECT_EQ(
      backend().sql("select params->>'work_minutes' from public.analytics_events where device_id = 'd1'"),
      "25");
  EXPECT_EQ(backend().get("/rest/v1/analytics_events").status, 401);
}

// Uses a plain client, which sends neither the key nor a token: both routes must answer without
// them.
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
  // Sends the same feedback again without platform, so the 400 can only come from the missing
  // field.
  feedback.erase("platform");
  EXPECT_EQ(client.Post("/api/v1/feedback", feedback.dump(), "application/json")->status, 400);
}

}  // namespace
}  // namespace devbackend::testing
