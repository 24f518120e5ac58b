// The session over time: renewal before expiry and after a rejection, rotation of the refresh
// token, a dead session, and the session kept between runs by the session store.
#include "client_harness.h"

namespace melliwax::backend::testing {
namespace {

using devbackend::testing::uniqueEmail;
using nlohmann::json;

const std::string kPassword = "correct horse 7";

// Clients built by client() share one store, clock and list of warnings by default, so building
// another one plays the part of a restart of the program.
class Sessions : public ::testing::Test {
 protected:
  std::unique_ptr<ClientUnderTest> client(std::shared_ptr<SharedStore::Contents> contents = nullptr) {
    // Passing other contents gives a client with a session of its own, like a second device.
    if (!contents) contents = store;
    return std::make_unique<ClientUnderTest>(loop, std::make_unique<SharedStore>(contents),
                                             testOptions(&clock, &warnings));
  }
  // value() throws when the sign-in failed, so a test does not go on with an empty session.
  Session signIn(ClientUnderTest& user, const std::string& email) {
    return loop.await<Session>([&](auto done) { user->signInWithPassword(email, kPassword, done); }).value();
  }
  std::string storedRefreshToken() {
    std::lock_guard lock(store->mutex);
    // An empty string stands for no stored session.
    return store->value ? Session::fromStored(*store->value).refreshToken : "";
  }
  // Needs a session with both tokens filled in: an empty string is found in every line and would
  // fail the check.
  void expectNoSecretIn(const std::vector<std::string>& lines, const Session& session) {
    for (const auto& line : lines) {
      EXPECT_EQ(line.find(session.accessToken), std::string::npos) << line;
      EXPECT_EQ(line.find(session.refreshToken), std::string::npos) << line;
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
  }

  MainLoop loop;
  MovableClock clock;
  std::vector<std::string> warnings;
  std::shared_ptr<SharedStore::Contents> store = std::make_shared<SharedStore::Contents>();
};

// Two renewals in a row show that the client sends the rotated token the second time, and that
// memory and store both end with the third one.
TEST_F(Sessions, RefreshRotatesTheRefreshTokenAndKeepsTheNewOne) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  Session first = signIn(*user, email);
  EXPECT_EQ(storedRefreshToken(), first.refreshToken);

  Session second = loop.await<Session>([&](auto done) { (*user)->refreshSession(done); }).value();
  Session third = loop.await<Session>([&](auto done) { (*user)->refreshSession(done); }).value();
  EXPECT_NE(second.refreshToken, first.refreshToken);
  EXPECT_NE(third.refreshToken, second.refreshToken);
  EXPECT_EQ((*user)->currentSession()->refreshToken, third.refreshToken);
  EXPECT_EQ(storedRefreshToken(), third.refreshToken);
  EXPECT_EQ(user->events,
            (std::vector{AuthEvent::signedIn, AuthEvent::tokenRefreshed, AuthEvent::tokenRefreshed}));

  // A token two rotations old is refused: had the client kept it, the session would be lost.
  auto stale = localBackend().post("/auth/v1/token?grant_type=refresh_token",
                                   json{{"refresh_token", first.refreshToken}}.dump());
  EXPECT_EQ(stale.status, 400);
}

// Brackets the renewal margin of a token that lives 3600 s. At 3509 s there are 91 s left and the
// token stays; at 3511 s there are 89 s left and it is renewed; at 3521 s the new token is only 10
// s old and stays.
TEST_F(Sessions, TokenIsRenewedOnlyWhenCloseToExpiry) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  Session session = signIn(*user, email);
  struct Step {
    // Seconds added to what earlier steps already advanced, not a time since sign-in.
    long long advance;
    bool renewed;
  } steps[] = {{3600 - 91, false}, {2, true}, {10, false}};
  std::string token = session.accessToken;
  for (const auto& step : steps) {
    clock.advance(step.advance);
    std::string now = loop.await<std::string>([&](auto done) { (*user)->accessToken(done); }).value();
    EXPECT_EQ(now != token, step.renewed) << "after " << step.advance << " s";
    // Each step compares with the token of the step before, so the last one checks that the
    // renewed token is kept.
    token = now;
  }
  EXPECT_EQ(std::count(user->events.begin(), user->events.end(), AuthEvent::tokenRefreshed), 1);
}

// The client cannot foresee this rejection, as only the server's clock moves: 3700 s is past the
// 3600 s life of the token. It has to renew after the refusal and then send the write again.
TEST_F(Sessions, TokenRejectedMidSessionIsRenewedOnceAndTheRequestRepeated) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  Session session = signIn(*user, email);
  // The server's clock runs past the token's expiry while the client still counts it valid.
  localBackend().post("/__test/clock/advance", json{{"seconds", 3700}}.dump());
  std::string id = devbackend::testing::newId();
  auto written = loop.await<void>([&](auto done) {
    (*user)->upsert("gardens", json{{"id", id}, {"user_id", session.user.id}, {"name", "Herbs"}}, done);
  });
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(std::count(user->events.begin(), user->events.end(), AuthEvent::tokenRefreshed), 1);
  EXPECT_NE((*user)->currentSession()->accessToken, session.accessToken);
  auto rows = loop.await<json>([&](auto done) { (*user)->select("gardens", {{"id", id}}, done); });
  ASSERT_TRUE(rows.ok());
  // One row shows that the repeated write arrived and that the refused one left nothing behind.
  EXPECT_EQ(rows.value().size(), 1u);
}

// Three requests for a token start before the loop runs again, and a single renewal has to answer
// them all. A renewal for each caller would show up as more than one tokenRefreshed event.
TEST_F(Sessions, CallersWaitingForOneRenewalShareIt) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  signIn(*user, email);
  // This leaves 30 s of the token's 3600 s, inside the margin, so the first request already needs
  // a renewal.
  clock.advance(3600 - 30);
  std::vector<Outcome<std::string>> tokens;
  for (int i = 0; i < 3; ++i)
    (*user)->accessToken([&](Outcome<std::string> token) { tokens.push_back(std::move(token)); });
  ASSERT_TRUE(loop.runUntil([&] { return tokens.size() == 3; }));
  for (const auto& token : tokens) EXPECT_EQ(token.value(), tokens.front().value());
  EXPECT_EQ(std::count(user->events.begin(), user->events.end(), AuthEvent::tokenRefreshed), 1);
}

// The same recovery as for a table request, here for fetchUser, which asks the account service.
TEST_F(Sessions, AccountServiceRejectingTheTokenIsRecoveredOnce) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  signIn(*user, email);
  // Only the server's clock moves, so the client still takes its token for valid and sends it
  // without renewing first.
  localBackend().post("/__test/clock/advance", json{{"seconds", 3700}}.dump());
  auto fetched = loop.await<User>([&](auto done) { (*user)->fetchUser(done); });
  ASSERT_TRUE(fetched.ok());
  EXPECT_EQ(fetched.value().email, email);
  EXPECT_EQ(std::count(user->events.begin(), user->events.end(), AuthEvent::tokenRefreshed), 1);
}

// A global sign-out from a second client ends the first client's session on the server without the
// first one knowing. Its access token still works until it expires, so the loss may only surface
// then.
TEST_F(Sessions, DeadSessionIsUsedUntilItsTokenExpiresThenSignedOut) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  auto user = client();
  Session session = signIn(*user, email);
  // Separate contents keep this client's sign-in and sign-out from overwriting the store that is
  // checked at the end.
  auto elsewhere = client(std::make_shared<SharedStore::Contents>());
  signIn(*elsewhere, email);
  ASSERT_TRUE(loop.await<void>([&](auto done) { (*elsewhere)->signOut(SignOutScope::global, done); }).ok());

  // Inside the renewal margin the refresh fails, but the token is still good for the tables.
  clock.advance(3600 - 30);
  auto early = loop.await<json>([&](auto done) { (*user)->select("gardens", {}, done); });
  EXPECT_TRUE(early.ok());
  EXPECT_TRUE((*user)->currentSession());
  // While the old token still serves, the failed renewal shows only as a warning.
  EXPECT_FALSE(warnings.empty());

  // Now 3570 + 60 = 3630 s have passed, 30 s beyond expiry. There is no valid token left to fall
  // back on, so the refresh error reaches the caller and the session is dropped from memory and
  // store.
  clock.advance(60);
  auto late = loop.await<json>([&](auto done) { (*user)->select("gardens", {}, done); });
  EXPECT_EQ(failureOf<AuthError>(late).code(), "refresh_token_not_found");
  EXPECT_FALSE((*user)->currentSession());
  EXPECT_EQ(user->events.back(), AuthEvent::signedOut);
  EXPECT_FALSE(store->value);
  expectNoSecretIn(warnings, session);
}

// Follows one session through three clients on the same store. Each must start signed in without a
// password and be able to use the session against the backend.
TEST_F(Sessions, SessionSurvivesARestartThroughTheStore) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  Session session;
  {
    auto first = client();
    session = signIn(*first, email);
  }
  auto second = client();
  ASSERT_TRUE((*second)->currentSession());
  EXPECT_EQ((*second)->currentSession()->refreshToken, session.refreshToken);
  EXPECT_EQ((*second)->currentSession()->user.email, email);
  ASSERT_TRUE(loop.await<User>([&](auto done) { (*second)->fetchUser(done); }).ok());
  Session renewed = loop.await<Session>([&](auto done) { (*second)->refreshSession(done); }).value();
  // Destroyed before the third client is built, which can then know the renewed token only from
  // the store.
  second.reset();

  auto third = client();
  ASSERT_TRUE((*third)->currentSession());
  EXPECT_EQ((*third)->currentSession()->refreshToken, renewed.refreshToken);
  // The server accepts this token only if the store held the latest one of the rotation.
  EXPECT_TRUE(loop.await<Session>([&](auto done) { (*third)->refreshSession(done); }).ok());
  ASSERT_TRUE(loop.await<void>([&](auto done) { (*third)->signOut(SignOutScope::local, done); }).ok());
  EXPECT_FALSE(store->value);
  // After the sign-out a fourth client finds nothing to restore.
  EXPECT_FALSE((*client())->currentSession());
}

// While failing is set, loading, saving and clearing all throw. The client must turn that into
// warnings without secrets and keep the session in memory.
TEST_F(Sessions, WithoutAWorkingStoreTheSessionLastsForThisRunOnly) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  store->failing = true;
  auto user = client();
  Session session = signIn(*user, email);
  EXPECT_TRUE((*user)->currentSession());
  ASSERT_FALSE(warnings.empty());
  expectNoSecretIn(warnings, session);
  // The store works again before the last client is built, so that client has no session because
  // nothing was saved, not because loading threw.
  store->failing = false;
  EXPECT_FALSE(store->value);
  EXPECT_FALSE((*client())->currentSession());
}

// The stored text is valid JSON but lacks the rest of a session. The client must start signed out,
// warn once and remove the text, so that the next start does not meet it again.
TEST_F(Sessions, DamagedStoredSessionIsRemoved) {
  store->value = R"({"access_token": "x"})";
  auto user = client();
  EXPECT_FALSE((*user)->currentSession());
  EXPECT_FALSE(store->value);
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace melliwax::backend::testing
