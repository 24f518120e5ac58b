// What the client refuses to send, and what it makes of replies it cannot use: nothing is stored
// and each failure is reported as its own kind.
#include "client_harness.h"
#include "expired_tls_server.h"
#include "raw_server.h"

namespace melliwax::backend::testing {
namespace {

using devbackend::testing::uniqueEmail;
using nlohmann::json;

TEST(BackendAddress, PlainHttpOnlyToThisMachine) {
  MainLoop loop;
  struct Case {
    std::string url;
    bool accepted;
  } cases[] = {
      {"https://project.example.org", true},
      {"http://127.0.0.1:54321", true},
      {"http://127.8.9.10", true},
      {"http://localhost:8000/", true},
      {"http://[::1]:8000", true},
      {"http://example.org", false},
      {"http://10.0.0.1", false},
      {"http://128.0.0.1", false},
      {"http://127.0.0.1.example.org", false},
      {"http://localhost.example.org", false},
      {"http://127.0.0.1@example.org", false},
      {"http://example.org#@127.0.0.1", false},
      {"http://example.org\\@127.0.0.1", false},
      {"http://[::2]", false},
      {"ftp://127.0.0.1", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    // Built inside a lambda so that both macros below can run the same construction and see what
    // it throws; the client is gone again when the lambda returns.
    auto make = [&] {
      BackendClient client(c.url, "key", loop.poster(), std::make_unique<MemorySessionStore>());
    };
    if (c.accepted)
      EXPECT_NO_THROW(make()) << c.url;
    else
      EXPECT_THROW(make(), ConfigurationError) << c.url;
  }
  // The address is one accepted above and RedirectIsNotFollowed constructs a client with a null
  // store, so the empty key is what is refused here.
  EXPECT_THROW(BackendClient("https://project.example.org", "", loop.poster(), nullptr), ConfigurationError);
}

class HostileReplies : public ::testing::Test {
 protected:
  // Runs after failed tests too, so a reply that a test queued and did not use up does not reach
  // the next one.
  void TearDown() override { localBackend().post("/__test/reset", "{}"); }

  // A sign-in through a client at `url`; the client must end signed out and store nothing.
  Outcome<Session> signInAt(const std::string& url, const std::string& key,
                            BackendOptions options = testOptions()) {
    // The test keeps its own reference to the contents, because the store itself moves into the
    // client and can no longer be asked what was written.
    auto contents = std::make_shared<SharedStore::Contents>();
    BackendClient client(url, key, loop.poster(), std::make_unique<SharedStore>(contents),
                         std::move(options));
    auto outcome = loop.await<Session>(
        [&](auto done) { client.signInWithPassword(uniqueEmail(), "correct horse 7", done); });
    // Memory and storage are checked separately, while the client still exists. Both checks are
    // non-fatal, so the outcome still reaches the caller, which checks the kind of error.
    EXPECT_FALSE(client.currentSession());
    EXPECT_FALSE(contents->value);
    return outcome;
  }

  // A member, so it outlives the client that signInAt builds with its poster.
  MainLoop loop;
};

TEST(ClientLifetime, AnOutcomeStillOnItsWayWhenTheClientGoesIsNeverDelivered) {
  MainLoop loop;
  bool delivered = false;
  {
    // The inner scope ends the client at a chosen moment: after the outcome was posted and before
    // the loop runs it.
    BackendClient client(localBackend().url(), localBackend().key(), loop.poster(),
                         std::make_unique<MemorySessionStore>(), testOptions());
    client.requestPasswordReset(devbackend::testing::uniqueEmail("gone"),
                                [&](Outcome<void>) { delivered = true; });
    ASSERT_TRUE(loop.waitForPosted()) << "the request has finished and its outcome is on its way";
  }
  // The predicate never holds, so the loop gets the whole second to run what was posted. Stopping
  // sooner could pass merely because the outcome had not had its turn.
  loop.runUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_FALSE(delivered) << "whoever asked may have gone with the client";
}

// The 200 rows fail by content: no fields at all, no user, an expires_in that is text, HTML, and
// JSON cut off in the middle of a key. The 5xx rows show that a server failure is the same kind of
// error, even with an empty body.
TEST_F(HostileReplies, UnreadableAndMisshapenRepliesAreResponseErrors) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {
      {200, "{}"},
      {200, R"({"access_token": "a", "refresh_token": "r", "expires_in": 3600})"},
      {200, R"({"access_token": "a", "refresh_token": "r", "expires_in": "soon", "user": {"id": "u"}})"},
      {200, "<html>maintenance</html>"},
      {200, R"({"access_token": "a", "refr)"},
      {502, "<html>Bad gateway</html>"},
      {500, ""},
  };
  for (const auto& c : cases) {
    // Queued for one request, so it has to come directly before the sign-in that is meant to
    // receive it.
    failNext(1, c.status, c.body);
    auto error = failureOf<ResponseError>(signInAt(localBackend().url(), localBackend().key()));
    EXPECT_FALSE(std::string(error.what()).empty()) << c.body;
  }
}

// The rows fix which field wins. With both "code": 400 and "error_code" present the code is the
// error_code text; a textual "code" such as P0001 is used itself; a lone numeric 400 gives an
// empty code and a message made from the HTTP status.
TEST_F(HostileReplies, ErrorShapesGiveCodeAndMessage) {
  struct Case {
    std::string body;
    std::string code;
    std::string message;
  } cases[] = {
      {R"({"code": 400, "error_code": "invalid_credentials", "msg": "Invalid login credentials"})",
       "invalid_credentials", "Invalid login credentials"},
      {R"({"error": "invalid_grant", "error_description": "Invalid login"})", "invalid_grant",
       "Invalid login"},
      {R"({"code": "P0001", "message": "display name too long"})", "P0001", "display name too long"},
      {R"({"code": 400})", "", "the account service refused the request (HTTP 400)"},
  };
  for (const auto& c : cases) {
    // The status is 400 in each row, so differences in the result come from the body.
    failNext(1, 400, c.body);
    auto error = failureOf<AuthError>(signInAt(localBackend().url(), localBackend().key()));
    EXPECT_EQ(error.code(), c.code) << c.body;
    EXPECT_EQ(std::string(error.what()), c.message) << c.body;
  }
}

// A wrong key is a fault in the setup and not in the user's credentials, hence ConfigurationError
// where the rows above expect AuthError. The message has to keep the words that point to the key.
TEST_F(HostileReplies, RefusedKeyIsAConfigurationFault) {
  auto error = failureOf<ConfigurationError>(signInAt(localBackend().url(), "sb_publishable_wrong"));
  EXPECT_NE(std::string(error.what()).find("Invalid API key"), std::string::npos);
}

TEST_F(HostileReplies, RedirectIsNotFollowed) {
  // The redirect points at the real backend: following it would sign in.
  std::string email = uniqueEmail();
  // The account must exist with this password; otherwise a followed redirect would fail as well
  // and the test would prove less.
  localBackend().signUp(email, "correct horse 7");
  // A 307 asks for the same method and body again, so a client that followed it would repeat the
  // POST, password included, at the new address.
  RawServer redirecting(
      "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + localBackend().url() +
      "/auth/v1/token?grant_type=password\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // signInAt does not fit here, since it makes up a fresh email and this test needs the registered
  // one.
  BackendClient client(redirecting.url(), localBackend().key(), loop.poster(), nullptr, testOptions());
  auto outcome =
      loop.await<Session>([&](auto done) { client.signInWithPassword(email, "correct horse 7", done); });
  EXPECT_EQ(failureOf<ResponseError>(outcome).status(), 307);
  EXPECT_FALSE(client.currentSession());
}

TEST_F(HostileReplies, ExpiredSelfMadeCertificateIsRefused) {
  ExpiredTlsServer expired;
  auto error = failureOf<NetworkError>(signInAt(expired.url(), "key"));
  // The text tells a refused certificate from other network errors, such as a connection that
  // could not be made.
  EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
  EXPECT_FALSE(expired.answered());
}

TEST_F(HostileReplies, HangingServerTimesOut) {
  RawServer silent(std::nullopt);
  BackendOptions options = testOptions();
  // Shortened so that the test waits half a second for the silent server.
  options.requestTimeout = std::chrono::milliseconds(500);
  auto error = failureOf<NetworkError>(signInAt(silent.url(), "key", options));
  EXPECT_TRUE(error.timedOut());
}

TEST_F(HostileReplies, CutConnectionIsRepeatedForAnIdempotentRequestOnly) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, "correct horse 7");
  ClientUnderTest user(loop);
  // Signed in before a cut is queued, so that the cut falls on the request under test and not on
  // this one.
  ASSERT_TRUE(
      loop.await<Session>([&](auto done) { user->signInWithPassword(email, "correct horse 7", done); }).ok());
  // One connection is cut, so fetchUser can succeed only by being sent a second time.
  localBackend().post("/__test/fail-next", json{{"count", 1}, {"drop", true}}.dump());
  EXPECT_TRUE(loop.await<User>([&](auto done) { user->fetchUser(done); }).ok());

  localBackend().post("/__test/fail-next", json{{"count", 1}, {"drop", true}}.dump());
  // A cut connection does not tell whether the server had already acted, and repeating a password
  // reset could send a second mail. The single cut therefore has to surface as an error, and one
  // that is not a timeout.
  auto sent = loop.await<void>([&](auto done) { user->requestPasswordReset(email, done); });
  EXPECT_FALSE(failureOf<NetworkError>(sent).timedOut());
}

}  // namespace
}  // namespace melliwax::backend::testing
