// Account routes against a live cluster: each route's success path and its documented errors.
#include "local_backend.h"

#include <gtest/gtest.h>

#include <functional>

namespace devbackend::testing {
namespace {

// Tests reach one shared server through this accessor, so accounts, mails, the clock and limits
// outlive the test that made them. Tests therefore register under addresses from uniqueEmail, and
// a clock moved forward by one test stays a fact for whatever runs next.
LocalBackend& backend() { return LocalBackend::shared(); }

// Reads the mailed code back through a test-only route instead of a mailbox. The address goes into
// the query unescaped, so it must hold no character such as & or + that has a meaning there. The
// conversion throws if the answer's code is not a string.
std::string codeFor(const std::string& email) {
  return backend().get("/__test/last-code?email=" + email).parsed()["code"].get<std::string>();
}

// Gives an empty string when the key is absent, so a success reply compares unequal to every
// expected code. It reads the shape used without a version header; with the header the same name
// sits under "code" instead.
std::string errorCode(const Reply& reply) { return reply.parsed().value("error_code", ""); }

TEST(AuthRoutes, SignUpAnswersUserOnlyThenTheMailedCodeGivesASession) {
  std::string email = uniqueEmail();
  auto created = backend().post(
      "/auth/v1/signup",
      json{{"email", email}, {"password", "correct horse 7"}, {"data", {{"display_name", "Ana"}}}}.dump());
  ASSERT_EQ(created.status, 200) << created.body;
  auto user = created.parsed();
  // Registering alone must not sign anyone in: the reply is the bare user, still unconfirmed, and
  // a token appears only once the code is verified.
  EXPECT_FALSE(user.contains("access_token"));
  EXPECT_FALSE(user.contains("email_confirmed_at"));
  EXPECT_EQ(user["user_metadata"]["display_name"], "Ana");
  EXPECT_EQ(user["identities"].size(), 1u);

  std::string code = codeFor(email);
  EXPECT_EQ(code.size(), 8u);
  auto session =
      backend().post("/auth/v1/verify", json{{"type", "email"}, {"email", email}, {"token", code}}.dump());
  ASSERT_EQ(session.status, 200) << session.body;
  auto body = session.parsed();
  EXPECT_EQ(body["token_type"], "bearer");
  EXPECT_EQ(body["expires_in"], 3600);
  EXPECT_GE(body["refresh_token"].get<std::string>().size(), 12u);
  // Verifying has to confirm the account made above, not create a second one, hence the comparison
  // of ids.
  EXPECT_EQ(body["user"]["id"], user["id"]);
  EXPECT_TRUE(body["user"].contains("email_confirmed_at"));
  EXPECT_EQ(body["user"]["user_metadata"]["email_verified"], true);

  // A code works once. Sending the spent one again gives the same error as a code that has grown
  // too old.
  auto again =
      backend().post("/auth/v1/verify", json{{"type", "email"}, {"email", email}, {"token", code}}.dump());
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(errorCode(again), "otp_expired");
}

TEST(AuthRoutes, PasswordSignInTellsTheFailuresApart) {
  std::string confirmed = uniqueEmail();
  backend().signUp(confirmed);
  // Registered but never verified, so this account has a correct password and still may not sign
  // in.
  std::string unconfirmed = uniqueEmail();
  backend().post("/auth/v1/signup", json{{"email", unconfirmed}, {"password", "correct horse 7"}}.dump());

  // The rows fix the order of the checks. The password is judged before the confirmation: the
  // unconfirmed account gets email_not_confirmed only with its right password, and with a wrong
  // one it looks the same as an address nobody registered. Blanks around an address are ignored.
  struct Case {
    std::string email;
    std::string password;
    int status;
    std::string code;
  } cases[] = {
      {confirmed, "correct horse 7", 200, ""},
      {"  " + confirmed.substr(0, 1) + confirmed.substr(1) + " ", "correct horse 7", 200, ""},
      {confirmed, "wrong", 400, "invalid_credentials"},
      {unconfirmed, "correct horse 7", 400, "email_not_confirmed"},
      {unconfirmed, "wrong", 400, "invalid_credentials"},
      {uniqueEmail("nobody"), "correct horse 7", 400, "invalid_credentials"},
      {"", "x", 400, "validation_failed"},
  };
  for (const auto& c : cases) {
    auto reply = backend().post("/auth/v1/token?grant_type=password",
                                json{{"email", c.email}, {"password", c.password}}.dump());
    EXPECT_EQ(reply.status, c.status) << c.email << " " << reply.body;
    // An empty expected code marks a row that must succeed, which is then recognised by its access
    // token.
    if (!c.code.empty()) {
      EXPECT_EQ(errorCode(reply), c.code) << c.email;
      // The header repeats the code from the body, and the two must agree.
      EXPECT_EQ(reply.header("x-sb-error-code"), c.code);
    } else {
      EXPECT_TRUE(reply.parsed().contains("access_token"));
    }
  }
}

TEST(AuthRoutes, ErrorShapeFollowsTheApiVersionHeader) {
  auto dated = backend().post("/auth/v1/token?grant_type=password",
                              json{{"email", uniqueEmail()}, {"password", "x"}}.dump(), "",
                              {{"X-Supabase-Api-Version", "2024-01-01"}});
  // With the version header "code" holds the error's name, and the reply echoes the version that
  // was applied.
  EXPECT_EQ(dated.parsed()["code"], "invalid_credentials");
  EXPECT_EQ(dated.header("X-Supabase-Api-Version"), "2024-01-01");
  auto legacy = backend().post("/auth/v1/token?grant_type=password",
                               json{{"email", uniqueEmail()}, {"password", "x"}}.dump());
  // Without the header "code" is the numeric HTTP status and the name moves to "error_code". A
  // client that reads only one of the two keys misreads the other shape.
  EXPECT_EQ(legacy.parsed()["code"], 400);
  EXPECT_EQ(legacy.parsed()["error_code"], "invalid_credentials");
  EXPECT_TRUE(legacy.parsed()["msg"].is_string());
}

TEST(AuthRoutes, SignUpRefusals) {
  std::string confirmed = uniqueEmail();
  // The signUp helper leaves a confirmed account and returns its session. Other tests here sign in
  // to such accounts with "correct horse 7", so they depend on the helper using that password.
  auto session = backend().signUp(confirmed);
  // Two kinds of refusal are kept apart: five characters are a weak password with 422, while an
  // empty one, one of 73 characters and an address without an at sign fail validation with 400.
  struct Case {
    json body;
    int status;
    std::string code;
  } cases[] = {
      {{{"email", uniqueEmail()}, {"password", "12345"}}, 422, "weak_password"},
      {{{"email", uniqueEmail()}, {"password", ""}}, 400, "validation_failed"},
      {{{"email", uniqueEmail()}, {"password", std::string(73, 'x')}}, 400, "validation_failed"},
      {{{"email", "no-at-sign"}, {"password", "correct horse 7"}}, 400, "validation_failed"},
  };
  for (const auto& c : cases) {
    auto reply = backend().post("/auth/v1/signup", c.body.dump());
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(errorCode(reply), c.code) << c.body;
  }
  auto weak = backend().post("/auth/v1/signup", json{{"email", uniqueEmail()}, {"password", "123"}}.dump());
  // A weak password also says why it was refused, in a list that clients can read without parsing
  // the message.
  EXPECT_EQ(weak.parsed()["weak_password"]["reasons"], json::array({"length"}));

  // A registered, confirmed address gets a made-up user without identities and no mail.
  auto hidden =
      backend().post("/auth/v1/signup", json{{"email", confirmed}, {"password", "other pass 9"}}.dump());
  ASSERT_EQ(hidden.status, 200);
  EXPECT_EQ(hidden.parsed()["identities"], json::array());
  // Repeating the real id here would reveal that the account exists, so the invented user must
  // carry a different one.
  EXPECT_NE(hidden.parsed()["id"], session["user"]["id"]);
}

TEST(AuthRoutes, CodeSignInCreatesTheAccountAndRespectsTheResendWindow) {
  std::string email = uniqueEmail();
  // With create_user false an unknown address is refused. The refusal must not start the resend
  // window, because the next request for the same address is expected to succeed.
  auto refused = backend().post("/auth/v1/otp", json{{"email", email}, {"create_user", false}}.dump());
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(errorCode(refused), "otp_disabled");

  auto sent =
      backend().post("/auth/v1/otp", json{{"email", email}, {"data", {{"display_name", "Bo"}}}}.dump());
  ASSERT_EQ(sent.status, 200);
  EXPECT_EQ(sent.parsed(), json::object());
  // This comes straight after the mail above and falls inside the resend window. The message has
  // to mention seconds, which sets it apart from the server-wide mail cap that shares its error
  // code.
  auto soon = backend().post("/auth/v1/otp", json{{"email", email}}.dump());
  EXPECT_EQ(soon.status, 429);
  EXPECT_EQ(errorCode(soon), "over_email_send_rate_limit");
  EXPECT_NE(soon.parsed()["msg"].get<std::string>().find("seconds"), std::string::npos);

  // The refused resend must not spoil the sign-in: the last code still opens a session, and the
  // name sent with the first request has become the new account's metadata.
  auto session = backend().post("/auth/v1/verify",
                                json{{"type", "email"}, {"email", email}, {"token", codeFor(email)}}.dump());
  ASSERT_EQ(session.status, 200) << session.body;
  EXPECT_EQ(session.parsed()["user"]["user_metadata"]["display_name"], "Bo");
}

TEST(AuthRoutes, RecoveryCodeExpiresWithTheClockAndOnlyFitsItsSlot) {
  std::string email = uniqueEmail();
  backend().signUp(email);
  // An unknown address gets the same 200 as a known one, so the status does not tell whether an
  // account exists.
  EXPECT_EQ(backend().post("/auth/v1/recover", json{{"email", uniqueEmail("unknown")}}.dump()).status, 200);
  ASSERT_EQ(backend().post("/auth/v1/recover", json{{"email", email}}.dump()).status, 200);
  std::string code = codeFor(email);
  // The code is right but was issued for recovery, so offering it as a sign-up code must fail.
  auto wrongType =
      backend().post("/auth/v1/verify", json{{"type", "signup"}, {"email", email}, {"token", code}}.dump());
  EXPECT_EQ(wrongType.status, 403);

  // Moves the server's clock one second past an hour instead of waiting. The code was never used,
  // so its age is what the next reply has to report.
  backend().post("/__test/clock/advance", R"({"seconds": 3601})");
  auto late =
      backend().post("/auth/v1/verify", json{{"type", "recovery"}, {"email", email}, {"token", code}}.dump());
  EXPECT_EQ(late.status, 403);
  EXPECT_EQ(errorCode(late), "otp_expired");

  // A new request after the expiry has to work, which shows that neither the old code nor the
  // failed attempts block the account.
  ASSERT_EQ(backend().post("/auth/v1/recover", json{{"email", email}}.dump()).status, 200);
  auto fresh = backend().post("/auth/v1/verify",
                              json{{"type", "recovery"}, {"email", email}, {"token", codeFor(email)}}.dump());
  EXPECT_EQ(fresh.status, 200) << fresh.body;
}

// The chain runs as follows: the first token yields the second, the first again yields the current
// one, and the first a third time is refused and ends the session. The calls must stay in this
// order, since each outcome depends on the uses before it.
TEST(AuthRoutes, RefreshRotatesForgivesOneStepBackAndRevokesOnOlderReuse) {
  auto session = backend().signUp(uniqueEmail());
  std::string first = session["refresh_token"];
  auto refresh = [](const std::string& token) {
    return backend().post("/auth/v1/token?grant_type=refresh_token", json{{"refresh_token", token}}.dump());
  };
  auto second = refresh(first);
  ASSERT_EQ(second.status, 200) << second.body;
  std::string secondToken = second.parsed()["refresh_token"];
  EXPECT_NE(secondToken, first);

  // The reply to the last refresh was lost: the previous token still works once.
  auto retried = refresh(first);
  ASSERT_EQ(retried.status, 200) << retried.body;
  std::string current = retried.parsed()["refresh_token"];

  // The one forgiven repeat is spent, so this use of the first token counts as a replay.
  auto stolen = refresh(first);
  EXPECT_EQ(stolen.status, 400);
  EXPECT_EQ(errorCode(stolen), "refresh_token_already_used");
  // The newest token was valid until the replay. Its refusal shows that the whole session was
  // revoked, not just the old token.
  auto afterRevocation = refresh(current);
  EXPECT_EQ(afterRevocation.status, 400);
  EXPECT_EQ(errorCode(afterRevocation), "refresh_token_not_found");

  // A token that is too short and one that was never issued get the same answer, so the format
  // check reveals nothing extra.
  EXPECT_EQ(errorCode(refresh("short")), "refresh_token_not_found");
  EXPECT_EQ(errorCode(refresh("never-issued-token-000000")), "refresh_token_not_found");
  auto missing = backend().post("/auth/v1/token?grant_type=refresh_token", "{}");
  EXPECT_EQ(missing.status, 400);
  // A request without the field answers in another shape, with the name under "error", which is
  // why errorCode is not used here.
  EXPECT_EQ(missing.parsed()["error"], "invalid_request");
}

TEST(AuthRoutes, CurrentUserChecksTokenAndSessionAndMergesMetadata) {
  auto session = backend().signUp(uniqueEmail());
  std::string access = session["access_token"];
  auto user = backend().get("/auth/v1/user", access);
  ASSERT_EQ(user.status, 200);
  EXPECT_EQ(user.parsed()["id"], session["user"]["id"]);

  EXPECT_EQ(errorCode(backend().get("/auth/v1/user")), "no_authorization");
  EXPECT_EQ(backend().get("/auth/v1/user").status, 401);
  // Keeps the header, the claims and the last dot and swaps the signature: "h.p.sig" becomes
  // "h.p.AAAA". Only the signature check can reject it.
  std::string forged = access.substr(0, access.rfind('.') + 1) + "AAAA";
  EXPECT_EQ(backend().get("/auth/v1/user", forged).status, 403);

  auto merged = backend().put("/auth/v1/user", R"({"data": {"display_name": "Ana M.", "extra": 1}})", access);
  ASSERT_EQ(merged.status, 200) << merged.body;
  // Metadata is merged key by key and a null deletes its key. The name set by the previous update
  // must survive although this request does not mention it.
  auto removed = backend().put("/auth/v1/user", R"({"data": {"extra": null}})", access);
  EXPECT_EQ(removed.parsed()["user_metadata"]["display_name"], "Ana M.");
  EXPECT_FALSE(removed.parsed()["user_metadata"].contains("extra"));
  // Even an empty app_metadata object is refused, so it is the presence of the key that counts.
  EXPECT_EQ(errorCode(backend().put("/auth/v1/user", R"({"app_metadata": {}})", access)), "not_admin");
}

TEST(AuthRoutes, PasswordChangeEndsOtherSessionsOnly) {
  std::string email = uniqueEmail();
  auto mine = backend().signUp(email);
  // The second session has to exist before the password changes, otherwise there would be nothing
  // to end.
  auto other = backend()
                   .post("/auth/v1/token?grant_type=password",
                         json{{"email", email}, {"password", "correct horse 7"}}.dump())
                   .parsed();
  // Neither the unchanged password nor the short one may take effect; both are tried before the
  // real change, which uses the same session.
  auto same = backend().put("/auth/v1/user", R"({"password": "correct horse 7"})", mine["access_token"]);
  EXPECT_EQ(errorCode(same), "same_password");
  EXPECT_EQ(backend().put("/auth/v1/user", R"({"password": "new"})", mine["access_token"]).status, 422);
  ASSERT_EQ(backend().put("/auth/v1/user", R"({"password": "new secret 8"})", mine["access_token"]).status,
            200);
  EXPECT_EQ(backend().get("/auth/v1/user", mine["access_token"]).status, 200);
  // This token has not expired and its signature still holds. It fails because the server looks up
  // the session behind it, which the change has ended.
  EXPECT_EQ(errorCode(backend().get("/auth/v1/user", other["access_token"])), "session_not_found");
  auto signIn = backend().post("/auth/v1/token?grant_type=password",
                               json{{"email", email}, {"password", "new secret 8"}}.dump());
  EXPECT_EQ(signIn.status, 200);
}

TEST(AuthRoutes, SignOutScopes) {
  std::string email = uniqueEmail();
  auto a = backend().signUp(email);
  auto signIn = [&] {
    return backend()
        .post("/auth/v1/token?grant_type=password",
              json{{"email", email}, {"password", "correct horse 7"}}.dump())
        .parsed();
  };
  auto b = signIn();
  auto c = signIn();
  // An unknown scope must end nothing: the following request still signs out with the same token.
  EXPECT_EQ(backend().post("/auth/v1/logout?scope=everything", "", a["access_token"]).status, 400);

  ASSERT_EQ(backend().post("/auth/v1/logout?scope=local", "", a["access_token"]).status, 204);
  EXPECT_EQ(errorCode(backend().get("/auth/v1/user", a["access_token"])), "session_not_found");
  EXPECT_EQ(backend().get("/auth/v1/user", b["access_token"]).status, 200);

  // Signing out the others from b ends c and keeps b; a is already gone.
  ASSERT_EQ(backend().post("/auth/v1/logout?scope=others", "", b["access_token"]).status, 204);
  EXPECT_EQ(backend().get("/auth/v1/user", b["access_token"]).status, 200);
  EXPECT_EQ(backend().get("/auth/v1/user", c["access_token"]).status, 403);

  // A sign-out without a scope ends every session of the account, so d takes b with it, including
  // b's refresh token.
  auto d = signIn();
  ASSERT_EQ(backend().post("/auth/v1/logout", "", d["access_token"]).status, 204);
  EXPECT_EQ(backend().get("/auth/v1/user", b["access_token"]).status, 403);
  auto refresh = backend().post("/auth/v1/token?grant_type=refresh_token",
                                json{{"refresh_token", b["refresh_token"]}}.dump());
  EXPECT_EQ(errorCode(refresh), "refresh_token_not_found");
}

TEST(AuthRoutes, GatewayChecksTheKeyAndUnknownRoutesAnswer404) {
  auto missing = backend().get("/auth/v1/user", "", {{"apikey", ""}});
  EXPECT_EQ(missing.status, 401);
  auto wrong = backend().get("/auth/v1/user", "", {{"apikey", "sb_publishable_wrong"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.parsed()["message"], "Invalid API key");
  // The key is checked before the account routes are reached, so the body has the gateway's plain
  // message and no code.
  EXPECT_FALSE(wrong.parsed().contains("code"));
  EXPECT_EQ(backend().get("/nowhere").status, 404);
}

TEST(AuthRoutes, AccessTokenExpiresWithTheClock) {
  auto session = backend().signUp(uniqueEmail());
  // Sessions report 3600 seconds of validity, and the access token must already be refused when
  // exactly that much has passed. The refresh token lives longer and yields a working replacement.
  backend().post("/__test/clock/advance", R"({"seconds": 3600})");
  auto expired = backend().get("/auth/v1/user", session["access_token"]);
  EXPECT_EQ(expired.status, 403);
  EXPECT_EQ(errorCode(expired), "bad_jwt");
  auto refreshed = backend().post("/auth/v1/token?grant_type=refresh_token",
                                  json{{"refresh_token", session["refresh_token"]}}.dump());
  ASSERT_EQ(refreshed.status, 200);
  EXPECT_EQ(backend().get("/auth/v1/user", refreshed.parsed()["access_token"]).status, 200);
}

// The limits are server-wide: each test sets its own and puts the defaults back.
class Limits : public ::testing::Test {
 protected:
  void SetUp() override { backend().post("/__test/reset", "{}"); }
  // Runs after a failed assertion too, so a broken test does not leave tight limits behind for the
  // rest of the suite.
  void TearDown() override { backend().post("/__test/reset", "{}"); }
  static void limit(const json& limits) {
    // A fatal assertion returns only from this helper. The calling test goes on after a failure
    // here, though it is still marked as failed.
    ASSERT_EQ(backend().post("/__test/rate-limits", limits.dump()).status, 200);
  }
};

TEST_F(Limits, RequestLimitCountsEachRouteApartUntilItsWindowEnds) {
  limit({{"requests", 2}, {"request_window_seconds", 60}});
  json wrongPassword = {{"email", uniqueEmail()}, {"password", "wrong one"}};
  // Each entry wraps one route behind the same signature so the loop can vary the headers. Most
  // requests are deliberately incomplete, since only the count matters and any answer but 429 will
  // do.
  struct Route {
    std::string name;
    std::function<Reply(const httplib::Headers&)> send;
  } routes[] = {
      {"password sign-in",
       [&](const httplib::Headers& h) {
         return backend().post("/auth/v1/token?grant_type=password", wrongPassword.dump(), "", h);
       }},
      {"code", [](const httplib::Headers& h) { return backend().post("/auth/v1/otp", "{}", "", h); }},
      {"recovery", [](const httplib::Headers& h) { return backend().post("/auth/v1/recover", "{}", "", h); }},
      {"verify", [](const httplib::Headers& h) { return backend().post("/auth/v1/verify", "{}", "", h); }},
      {"current user", [](const httplib::Headers& h) { return backend().get("/auth/v1/user", "", h); }},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    for (int i = 0; i < 2; ++i) {
      auto allowed = route.send({});
      EXPECT_NE(allowed.status, 429) << allowed.body;
      // A comparison with 429 alone would also accept a status of 0, so that is ruled out
      // separately.
      EXPECT_NE(allowed.status, 0);
    }
    // With a limit of 2 this third request is the first one refused. Every route gets its own two,
    // or the later entries would fail at once.
    auto legacy = route.send({});
    EXPECT_EQ(legacy.status, 429);
    EXPECT_EQ(errorCode(legacy), "over_request_rate_limit");
    EXPECT_EQ(legacy.header("x-sb-error-code"), "over_request_rate_limit");
    auto dated = route.send({{"X-Supabase-Api-Version", "2024-01-01"}});
    EXPECT_EQ(dated.status, 429);
    EXPECT_EQ(dated.parsed()["code"], "over_request_rate_limit");
  }
  // Refreshing shares the token route's count; updating the user shares the current user's.
  EXPECT_EQ(backend().post("/auth/v1/token?grant_type=refresh_token", "{}").status, 429);
  // No access token is sent, yet the answer is 429 and not 401: the limit is applied before the
  // authorization.
  EXPECT_EQ(backend().put("/auth/v1/user", "{}").status, 429);

  // One second past the 60-second window. Each route is then called once, which stays below the
  // limit of 2.
  backend().post("/__test/clock/advance", R"({"seconds": 61})");
  for (const auto& route : routes) EXPECT_NE(route.send({}).status, 429) << route.name;
}

TEST_F(Limits, MailCapRefusesEveryMailAndStoresNothingUntilItsWindowEnds) {
  std::string known = uniqueEmail();
  // Registered before the cap is set. Both mails below must still go out, so this sign-up may not
  // use up either of them.
  backend().signUp(known);
  limit({{"emails", 2}, {"email_window_seconds", 3600}});
  EXPECT_EQ(backend().post("/auth/v1/otp", json{{"email", uniqueEmail()}}.dump()).status, 200);
  // A sign-in code and a sign-up confirmation draw on the same cap, so these two requests exhaust
  // it.
  EXPECT_EQ(
      backend()
          .post("/auth/v1/signup", json{{"email", uniqueEmail()}, {"password", "correct horse 7"}}.dump())
          .status,
      200);

  std::string late = uniqueEmail();
  struct Case {
    std::string path;
    json body;
  } cases[] = {
      {"/auth/v1/otp", {{"email", late}}},
      {"/auth/v1/signup", {{"email", late}, {"password", "correct horse 7"}}},
      {"/auth/v1/recover", {{"email", known}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto refused = backend().post(c.path, c.body.dump());
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(errorCode(refused), "over_email_send_rate_limit");
    // The resend window for a single address uses the same code, so the message is what identifies
    // the cap.
    EXPECT_EQ(refused.parsed()["msg"], "email rate limit exceeded");
  }
  // Asks the database directly, because a refused sign-in or sign-up must not leave a half-made
  // account behind.
  EXPECT_EQ(backend().sql("select count(*) from auth.users where email = '" + late + "'"), "0");
  // An unknown address still gets the same 200 as ever: no mail goes out, so none is refused.
  EXPECT_EQ(backend().post("/auth/v1/recover", json{{"email", uniqueEmail()}}.dump()).status, 200);

  backend().post("/__test/clock/advance", R"({"seconds": 3601})");
  EXPECT_EQ(backend().post("/auth/v1/otp", json{{"email", late}}.dump()).status, 200);
  EXPECT_EQ(backend().get("/__test/last-code?email=" + late).status, 200);
}

TEST_F(Limits, ForcedShapesReplaceEveryAccountError) {
  json wrongPassword = {{"email", uniqueEmail()}, {"password", "wrong one"}};
  struct Case {
    std::string shape;
    json body;
  } cases[] = {
      {"oauth", {{"error", "invalid_credentials"}, {"error_description", "Invalid login credentials"}}},
      {"gateway", {{"message", "Invalid login credentials"}, {"hint", "Answered by the API gateway."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    ASSERT_EQ(backend().post("/__test/auth-error-shape", json{{"shape", c.shape}}.dump()).status, 200);
    // A forced shape overrides the version header, so both kinds of request must get an identical
    // body and no code in the header.
    for (const httplib::Headers& headers :
         {httplib::Headers{}, httplib::Headers{{"X-Supabase-Api-Version", "2024-01-01"}}}) {
      auto reply = backend().post("/auth/v1/token?grant_type=password", wrongPassword.dump(), "", headers);
      EXPECT_EQ(reply.status, 400);
      EXPECT_EQ(reply.parsed(), c.body);
      EXPECT_EQ(reply.header("x-sb-error-code"), "");
    }
  }
  // A rate limit from the gateway carries no code at all.
  limit({{"requests", 0}});
  auto limited = backend().get("/auth/v1/user");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.parsed(),
            json({{"message", "Request rate limit reached"}, {"hint", "Answered by the API gateway."}}));

  EXPECT_EQ(backend().post("/__test/auth-error-shape", R"({"shape": "square"})").status, 400);
  // The reset in TearDown would come too late: the final check needs the default shape and limits
  // now.
  backend().post("/__test/reset", "{}");
  EXPECT_EQ(errorCode(backend().post("/auth/v1/token?grant_type=password", wrongPassword.dump())),
            "invalid_credentials");
}

TEST(AuthRoutes, InjectedFaultsAnswerTheNextRequestsThenStop) {
  backend().post("/__test/fail-next", R"({"count": 2, "status": 503, "body": {"message": "down"}})");
  EXPECT_EQ(backend().get("/auth/v1/user").status, 503);
  EXPECT_EQ(backend().get("/auth/v1/user").status, 503);
  // Two faults were ordered and two were used, so the third request gets its ordinary answer for a
  // missing token.
  EXPECT_EQ(backend().get("/auth/v1/user").status, 401);
  // Without a count the fault hits one request. The 200 given here must not reach the client,
  // since the reply is dropped.
  backend().post("/__test/fail-next", R"({"drop": true, "status": 200})");
  EXPECT_NE(backend().get("/auth/v1/user").status, 200);
  EXPECT_EQ(backend().get("/auth/v1/user").status, 401);
}

TEST(AuthRoutes, AnInjectedFaultForOnePathLeavesOtherPathsAlone) {
  backend().post("/__test/fail-next",
                 R"({"status": 404, "body": {"code": "PGRST202"}, "path": "/rest/v1/rpc/delete_account"})");
  // A request to another path neither gets the fault nor uses it up; it waits for the path it
  // names.
  EXPECT_EQ(backend().get("/auth/v1/user").status, 401);
  const auto refused = backend().post("/rest/v1/rpc/delete_account", "{}");
  EXPECT_EQ(refused.status, 404);
  EXPECT_EQ(refused.parsed()["code"], "PGRST202");
  EXPECT_EQ(backend().post("/rest/v1/rpc/delete_account", "{}").status, 401) << "used up";
}

}  // namespace
}  // namespace devbackend::testing
