// Hostile and malformed requests: each gets its documented error, the server keeps answering,
// and no stored row changes. The cases are generated as a table: every SQL metacharacter value
// in every place a request can carry it, malformed and mistyped bodies, oversized bodies and
// forged, unsigned and garbled tokens.
#include "crypto.h"
#include "jwt.h"
#include "local_backend.h"

#include <gtest/gtest.h>

namespace devbackend::testing {
namespace {

// The cases run one after another against this single shared server, so damage done by an early
// one can surface in any later one.
LocalBackend& backend() { return LocalBackend::shared(); }

// Percent-encodes every byte except ASCII letters, digits, '-', '_' and '~', so a value cannot
// break out of its place in the URL. A quote becomes %27, and even a dot becomes %2E.
std::string encode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because the shift must give an index from 0 to 15 and isalnum
  // is undefined for negative values. The four UTF-8 bytes of the clef sign become %F0%9D%84%9E.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

// One request together with the answer it must get. An empty token, like "-", adds no
// Authorization header, which leaves room for a row to bring its own through the headers.
struct Case {
  std::string name;
  std::string method;
  std::string path;
  std::string body;
  std::string token;  // "-" for no Authorization header
  int status;
  std::string code;  // the REST/auth error code expected in the body; empty to check only status
  httplib::Headers headers = {};
};

// buildCases puts each value in every position with one fixed expectation, so a new entry must be
// non-empty and must not be a number, a valid e-mail address or the name of a real column, table
// or function.
const char* kHostileValues[] = {
    "'",
    "\"",
    ";",
    "--",
    "' or '1'='1",
    "'; drop table public.gardens; --",
    "%",
    "&",
    "#",
    "\\",
    "$1",
    "𝄞 ünï",
    "))",
    "eq.x",
    "* from auth.users --",
    "1; select pg_sleep(5)",
};

// Only builds the table and sends nothing. The token must belong to ownerId and targetId must be a
// garden of that user, so that a refusal is caused by the bad part of the request and not by
// missing rights.
std::vector<Case> buildCases(const std::string& ownToken, const std::string& ownerId,
                             const std::string& targetId) {
  std::vector<Case> cases;
  // Each value yields 28 rows, except "eq.x" with 27, so the 16 values make 447. The expected
  // answer depends on the position: as data a value is harmless and matches nothing, as a name or
  // number it is an error.
  for (const std::string value : kHostileValues) {
    std::string v = encode(value);
    cases.push_back({"read filter " + value, "GET", "/rest/v1/gardens?id=eq." + v, "", ownToken, 200, ""});
    cases.push_back(
        {"number filter " + value, "GET", "/rest/v1/gardens?sessions=eq." + v, "", ownToken, 400, "22P02"});
    cases.push_back({"update filter " + value, "PATCH", "/rest/v1/gardens?id=eq." + v, R"({"name":"x"})",
                     ownToken, 204, ""});
    cases.push_back(
        {"delete filter " + value, "DELETE", "/rest/v1/gardens?name=eq." + v, "", ownToken, 204, ""});
    std::string quoted;
    // Inside a quoted list item a quote or backslash needs a backslash before it. The value " thus
    // gives the list ("\"","none"), which is then percent-encoded as a whole.
    for (char c : value) quoted += (c == '"' || c == '\\' ? "\\" : "") + std::string(1, c);
    std::string inList = encode("(\"" + quoted + "\",\"none\")");
    // A pattern ending in the escape character is PostgreSQL's own refusal.
    bool danglingEscape = value.back() == '\\';
    // The percent sign is a wildcard here and matches existing rows, which is still a 200. Of the
    // current values only the lone backslash takes the error branch.
    for (const std::string op : {"like", "ilike"}) {
      cases.push_back({op + " filter " + value, "GET", "/rest/v1/gardens?name=" + op + "." + v, "", ownToken,
                       danglingEscape ? 400 : 200, danglingEscape ? "22025" : ""});
    }
    cases.push_back({"in filter " + value, "GET", "/rest/v1/gardens?id=in." + inList, "", ownToken, 200, ""});
    cases.push_back({"number in filter " + value, "GET",
                     "/rest/v1/gardens?sessions=in." + encode("(\"" + quoted + "\")"), "", ownToken, 400,
                     "22P02"});
    cases.push_back(
        {"delete in filter " + value, "DELETE", "/rest/v1/gardens?id=in." + inList, "", ownToken, 204, ""});
    cases.push_back(
        {"filter column " + value, "GET", "/rest/v1/gardens?" + v + "=eq.1", "", ownToken, 400, "42703"});
    // "eq.x" would turn into id=eq.x.1, a valid filter that looks for "x.1", so it cannot serve as
    // a bad operator.
    if (value.rfind("eq.", 0) != 0) {
      cases.push_back({"filter operator " + value, "GET", "/rest/v1/gardens?id=" + v + ".1", "", ownToken,
                       400, "PGRST100"});
    }
    cases.push_back({"table " + value, "GET", "/rest/v1/" + v, "", ownToken, 404, "PGRST205"});
    cases.push_back(
        {"select " + value, "GET", "/rest/v1/gardens?select=" + v, "", ownToken, 400, "PGRST100"});
    cases.push_back({"order " + value, "GET", "/rest/v1/gardens?order=" + v, "", ownToken, 400, "PGRST100"});
    cases.push_back({"limit " + value, "GET", "/rest/v1/gardens?limit=" + v, "", ownToken, 400, "PGRST100"});
    // Every insert gets a new id, so a duplicate key can never be the reason for its refusal.
    cases.push_back({"body key " + value, "POST", "/rest/v1/gardens",
                     json{{"id", newId()}, {"user_id", ownerId}, {value, 1}}.dump(), ownToken, 400,
                     "PGRST204"});
    cases.push_back({"body number " + value, "POST", "/rest/v1/gardens",
                     json{{"id", newId()}, {"user_id", ownerId}, {"sessions", value}}.dump(), ownToken, 400,
                     "22P02"});
    cases.push_back({"patch key " + value, "PATCH", "/rest/v1/gardens?id=eq." + targetId,
                     json{{value, "x"}}.dump(), ownToken, 400, "PGRST204"});
    // The row names an owner other than the caller, so this is a refusal of rights with 403 and
    // not a complaint about the value.
    cases.push_back({"owner " + value, "POST", "/rest/v1/gardens",
                     json{{"id", newId()}, {"user_id", value}}.dump(), ownToken, 403, "42501"});
    cases.push_back({"on_conflict " + value,
                     "POST",
                     "/rest/v1/gardens?on_conflict=" + v,
                     json{{"id", newId()}, {"user_id", ownerId}}.dump(),
                     ownToken,
                     400,
                     "42703",
                     {{"Prefer", "resolution=merge-duplicates"}}});
    cases.push_back({"columns " + value, "POST", "/rest/v1/gardens?columns=" + v,
                     json::array({{{"id", newId()}, {"user_id", ownerId}}}).dump(), ownToken, 400,
                     "PGRST204"});
    cases.push_back({"function " + value, "POST", "/rest/v1/rpc/" + v, "{}", ownToken, 404, "PGRST202"});
    // The token is valid here, so only the unknown argument name keeps the function from running.
    cases.push_back({"function argument " + value, "POST", "/rest/v1/rpc/delete_account",
                     json{{value, 1}}.dump(), ownToken, 404, "PGRST202"});
    // Signing in with a malformed address looks like any wrong login, while signing up with the
    // same address reports a validation error.
    cases.push_back({"sign-in e-mail " + value, "POST", "/auth/v1/token?grant_type=password",
                     json{{"email", value}, {"password", value}}.dump(), "-", 400, "invalid_credentials"});
    cases.push_back({"sign-up e-mail " + value, "POST", "/auth/v1/signup",
                     json{{"email", value}, {"password", "correct horse 7"}}.dump(), "-", 400,
                     "validation_failed"});
    cases.push_back({"code " + value, "POST", "/auth/v1/verify",
                     json{{"type", "email"}, {"email", "ana@example.org"}, {"token", value}}.dump(), "-", 403,
                     "otp_expired"});
    cases.push_back({"refresh token " + value, "POST", "/auth/v1/token?grant_type=refresh_token",
                     json{{"refresh_token", value}}.dump(), "-", 400, "refresh_token_not_found"});
    // The session must survive these requests, because the remaining rows reuse its token.
    cases.push_back({"logout scope " + value, "POST", "/auth/v1/logout?scope=" + v, "", ownToken, 400,
                     "validation_failed"});
  }

  // Some of these are valid JSON of the wrong kind, such as 123 or a list holding a number. Where
  // the expected code is left empty, only the status is checked.
  for (const std::string body : {"", "{", "[1,", "nul", "{\"a\":}", "\xff\xfe", "[[]]", "123", "\"text\"",
                                 "[{}, 1]", "{\"id\": \"a\"} trailing"}) {
    cases.push_back(
        {"malformed insert " + body, "POST", "/rest/v1/gardens", body, ownToken, 400, "PGRST102"});
    cases.push_back(
        {"malformed update " + body, "PATCH", "/rest/v1/gardens?id=eq." + targetId, body, ownToken, 400, ""});
    cases.push_back({"malformed sign-up " + body, "POST", "/auth/v1/signup", body, "-", 400, ""});
    cases.push_back(
        {"malformed user update " + body, "PUT", "/auth/v1/user", body, ownToken, 400, "bad_json"});
  }

  // The value is kept as JSON so that a row can pair a column with any type. The text with a NUL
  // byte is given its length of 8, since a plain literal would end after "nul".
  struct Mistyped {
    std::string column;
    json value;
    std::string code;
  } mistyped[] = {
      {"sessions", "many", "22P02"},
      {"sessions", 1.5, "22P02"},
      {"sessions", json::array({1}), ""},
      {"sessions", {{"n", 1}}, ""},
      {"sessions", true, "22P02"},
      {"created_at", "2026-01-05", "22P02"},
      {"sessions", 1e30, ""},
      {"accent_color", "0xFFF2C94C", "22P02"},
      {"name", std::string("nul\0byte", 8), "22P05"},
  };
  for (const auto& m : mistyped) {
    cases.push_back({"mistyped " + m.column + " " + m.value.dump(), "POST", "/rest/v1/gardens",
                     json{{"id", newId()}, {"user_id", ownerId}, {m.column, m.value}}.dump(), ownToken, 400,
                     m.code});
    // Aimed at the existing garden, so an update that slipped through would show in the final
    // comparison.
    cases.push_back({"mistyped update " + m.column + " " + m.value.dump(), "PATCH",
                     "/rest/v1/gardens?id=eq." + targetId, json{{m.column, m.value}}.dump(), ownToken, 400,
                     m.code});
  }
  cases.push_back({"sign-up e-mail of wrong type", "POST", "/auth/v1/signup",
                   R"({"email": 5, "password": "correct horse 7"})", "-", 400, "validation_failed"});
  cases.push_back({"sign-up password of wrong type", "POST", "/auth/v1/signup",
                   json{{"email", uniqueEmail()}, {"password", 1234567}}.dump(), "-", 400,
                   "validation_failed"});
  cases.push_back({"metadata of wrong type", "PUT", "/auth/v1/user", R"({"data": "x"})", ownToken, 400,
                   "validation_failed"});

  // 2 << 20 is 2,097,152 characters. The insert would also be malformed, being a list with a
  // string in it, so the 413 shows that size is judged before content.
  std::string huge(2 << 20, 'x');
  cases.push_back({"huge insert", "POST", "/rest/v1/gardens", "[\"" + huge + "\"]", ownToken, 413, ""});
  cases.push_back({"huge sign-up", "POST", "/auth/v1/signup", "{\"email\":\"" + huge + "\"}", "-", 413, ""});
  cases.push_back(
      {"huge stream request", "POST", "/sync/stream", "{\"buckets\":\"" + huge + "\"}", ownToken, 413, ""});

  // The claims name the real user and expire far in the future, so a token built from them can
  // fail only because of its signature or its form.
  json claims = {{"sub", ownerId},
                 {"role", "authenticated"},
                 {"aud", "authenticated"},
                 {"iat", 1767600000},
                 {"exp", 4102444800LL}};
  std::string unsigned_ =
      base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + base64UrlEncode(claims.dump()) + ".";
  std::string otherKey = signJwt(claims, "a secret this server never used for anything");
  json serviceRole = claims;
  serviceRole["role"] = "service_role";
  std::string headerOnly = base64UrlEncode(R"({"alg":"HS256"})");
  struct Token {
    std::string name;
    std::string token;
  } tokens[] = {
      {"unsigned", unsigned_},
      {"signed with another key", otherKey},
      {"service role with another key", signJwt(serviceRole, "another key that is not the server's")},
      {"garbage", "garbage"},
      {"two parts", headerOnly + "." + base64UrlEncode(claims.dump())},
      {"four parts", otherKey + ".x"},
      {"bad base64", "!!.??.**"},
      {"truncated signature", ownToken.substr(0, ownToken.size() - 3)},
      {"publishable key", backend().key()},
  };
  // Each bad token is tried for reading, writing, the account and its deletion. The REST side
  // answers 401 and the account route 403 for the same token.
  for (const auto& t : tokens) {
    cases.push_back({"REST token " + t.name, "GET", "/rest/v1/gardens", "", t.token, 401, "PGRST301"});
    cases.push_back({"REST write token " + t.name, "POST", "/rest/v1/gardens",
                     json{{"id", newId()}, {"user_id", ownerId}}.dump(), t.token, 401, "PGRST301"});
    cases.push_back({"account token " + t.name, "GET", "/auth/v1/user", "", t.token, 403, "bad_jwt"});
    cases.push_back({"delete account token " + t.name, "POST", "/rest/v1/rpc/delete_account", "{}", t.token,
                     401, "PGRST301"});
  }
  // The token field stays empty and the row supplies the header itself. A scheme with nothing
  // after it counts as no authorization, not as a bad token.
  cases.push_back({"empty bearer",
                   "GET",
                   "/auth/v1/user",
                   "",
                   "",
                   401,
                   "no_authorization",
                   {{"Authorization", "Bearer "}}});
  return cases;
}

// Builds the Authorization header itself and passes the helpers an empty token. A method that is
// not one of the four compared here goes out as DELETE, so a misspelt one would not be noticed at
// this point.
Reply send(const Case& c) {
  httplib::Headers headers = c.headers;
  if (c.token != "-" && !c.token.empty()) headers.emplace("Authorization", "Bearer " + c.token);
  if (c.method == "GET") return backend().get(c.path, "", headers);
  if (c.method == "POST") return backend().post(c.path, c.body, "", headers);
  if (c.method == "PATCH") return backend().patch(c.path, c.body, "", headers);
  if (c.method == "PUT") return backend().put(c.path, c.body, "", headers);
  return backend().del(c.path, "", headers);
}

// Sums a hash per row, so the order of rows does not matter, and adds the count. Gardens are
// hashed whole, users by e-mail, and sessions are only counted. The sum over an empty table is
// null and would blank the whole text without coalesce.
std::string snapshot() {
  return backend().sql(
             "select count(*) || ':' || coalesce(sum(hashtext(g::text)), 0) from public.gardens g") +
         "/" +
         backend().sql("select count(*) || ':' || coalesce(sum(hashtext(u.email)), 0) from auth.users u") +
         "/" + backend().sql("select count(*) from auth.sessions");
}

TEST(BadInput, EveryHostileRequestGetsItsErrorAndChangesNothing) {
  auto mine = backend().signUp(uniqueEmail("mine"));
  // A second account with its own garden makes a change that crosses from one user to another
  // visible too.
  auto other = backend().signUp(uniqueEmail("other"));
  std::string ownerId = mine["user"]["id"];
  std::string targetId = newId();
  ASSERT_EQ(
      backend()
          .post("/rest/v1/gardens", json{{"id", targetId}, {"user_id", ownerId}, {"name", "Kept"}}.dump(),
                mine["access_token"])
          .status,
      201);
  ASSERT_EQ(backend()
                .post("/rest/v1/gardens",
                      json{{"id", newId()}, {"user_id", other["user"]["id"]}, {"name", "Theirs"}}.dump(),
                      other["access_token"])
                .status,
            201);
  // Has to come after the accounts and gardens are set up and before the first case, or the setup
  // itself would count as a change.
  std::string before = snapshot();

  auto cases = buildCases(mine["access_token"], ownerId, targetId);
  // Guards against a table that has shrunk by mistake, since a loop over few or no rows would pass
  // without testing much.
  EXPECT_GT(cases.size(), 400u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = send(c);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (!c.code.empty()) {
      auto body = reply.parsed();
      ASSERT_TRUE(body.is_object()) << reply.body;
      // Account errors carry "error_code" beside a numeric "code", while REST errors have a text
      // "code". The type check keeps the number from being read as a string.
      std::string code = body.contains("error_code") ? body["error_code"].get<std::string>()
                         : body["code"].is_string()  ? body["code"].get<std::string>()
                                                     : "";
      EXPECT_EQ(code, c.code) << reply.body;
    }
    // Checked after every case and fatal, so the run stops at the request that brought the server
    // down, with its name in the trace.
    ASSERT_TRUE(backend().alive()) << "the server stopped answering";
  }
  EXPECT_EQ(snapshot(), before);
  // The snapshot shows that nothing changed overall; this confirms that the owner's token still
  // works and still reads the original name.
  EXPECT_EQ(backend().get("/rest/v1/gardens?id=eq." + targetId, mine["access_token"]).parsed()[0]["name"],
            "Kept");
}

}  // namespace
}  // namespace devbackend::testing
