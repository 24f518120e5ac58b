// The account operations against a live local backend: each success path with its event, and
// the documented refusals as code and message.
#include "client_harness.h"

namespace melliwax::backend::testing {
namespace {

using devbackend::testing::uniqueEmail;
using nlohmann::json;

const std::string kPassword = "correct horse 7";

// Each test gets its own main loop and fresh addresses, so accounts left by one test do not
// disturb another on the shared backend.
class Accounts : public ::testing::Test {
 protected:
  // A confirmed account, signed in through the client.
  Session signedInAccount(ClientUnderTest& user, const std::string& email) {
    localBackend().signUp(email, kPassword);
    return loop.await<Session>([&](auto done) { user->signInWithPassword(email, kPassword, done); }).value();
  }

  MainLoop loop;
};

// Follows a new account through both steps: sign-up returns a user but no session, and only the
// mailed code brings the session, the confirmation time and the event.
TEST_F(Accounts, SignUpWaitsForTheMailedCodeThenSignsIn) {
  ClientUnderTest user(loop);
  std::string email = uniqueEmail();
  auto created = loop.await<SignUpResult>([&](auto done) {
    user->signUp(email, kPassword, json{{"display_name", "Ana"}}, done);
  });
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created.value().session);
  EXPECT_FALSE(created.value().user.emailConfirmedAt);
  EXPECT_EQ(created.value().user.metadata["display_name"], "Ana");
  EXPECT_FALSE(user->currentSession());
  // The event list is compared as a whole later on, so a stray event at sign-up would fail there
  // as well.
  EXPECT_TRUE(user.events.empty());

  auto session = loop.await<Session>(
      [&](auto done) { user->verifyCode(email, mailedCode(email), CodeType::email, done); });
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.value().user.id, created.value().user.id);
  EXPECT_TRUE(session.value().user.emailConfirmedAt);
  EXPECT_FALSE(session.value().user.createdAt.empty());
  ASSERT_TRUE(user->currentSession());
  // The client must keep the very session it handed to the callback, not just some session.
  EXPECT_EQ(user->currentSession()->accessToken, session.value().accessToken);
  EXPECT_EQ(user.events, std::vector{AuthEvent::signedIn});
}

TEST_F(Accounts, PasswordSignInRefusalsCarryTheServiceCode) {
  std::string confirmed = uniqueEmail();
  localBackend().signUp(confirmed, kPassword);
  std::string unconfirmed = uniqueEmail();
  // Posted straight to the sign-up endpoint and never confirmed, unlike the account above, which
  // is ready to sign in.
  localBackend().post("/auth/v1/signup", json{{"email", unconfirmed}, {"password", kPassword}}.dump());
  // The unconfirmed address appears twice on purpose: with the right password it reports the
  // missing confirmation, with a wrong one only invalid credentials. A stranger without the
  // password thus learns nothing about the account, and an unknown address gets the same code.
  struct Case {
    std::string email, password, code;
    int status;
  } cases[] = {
      {confirmed, "wrong password", "invalid_credentials", 400},
      {unconfirmed, kPassword, "email_not_confirmed", 400},
      {unconfirmed, "wrong password", "invalid_credentials", 400},
      {uniqueEmail("nobody"), kPassword, "invalid_credentials", 400},
      {"", kPassword, "validation_failed", 400},
  };
  ClientUnderTest user(loop);
  for (const auto& c : cases) {
    auto outcome =
        loop.await<Session>([&](auto done) { user->signInWithPassword(c.email, c.password, done); });
    auto error = failureOf<AuthError>(outcome);
    EXPECT_EQ(error.code(), c.code) << c.email;
    EXPECT_EQ(error.status(), c.status) << c.email;
    EXPECT_FALSE(std::string(error.what()).empty());
  }
  // Checked after all the refusals, so none of them may have left a session or an event behind.
  EXPECT_FALSE(user->currentSession());
  EXPECT_TRUE(user.events.empty());

  // The same client then signs in normally, which shows that the refusals did not spoil it; the
  // list must hold exactly this one event.
  auto session = signedInAccount(user, uniqueEmail());
  EXPECT_EQ(user.events, std::vector{AuthEvent::signedIn});
  EXPECT_EQ(session.expiresIn, 3600);
}

TEST_F(Accounts, SignUpRefusals) {
  ClientUnderTest user(loop);
  auto weak = loop.await<SignUpResult>([&](auto done) { user->signUp(uniqueEmail(), "123", nullptr, done); });
  auto error = failureOf<AuthError>(weak);
  EXPECT_EQ(error.code(), "weak_password");
  // The reasons travel in the reply's `weak_password` object, which authErrorOf copies into the
  // error.
  EXPECT_EQ(error.weakPasswordReasons(), std::vector<std::string>{"length"});

  auto malformed =
      loop.await<SignUpResult>([&](auto done) { user->signUp("no-at-sign", kPassword, nullptr, done); });
  EXPECT_EQ(failureOf<AuthError>(malformed).code(), "validation_failed");

  // A registered address gets a made-up user and no session: nothing is signed in.
  std::string taken = uniqueEmail();
  localBackend().signUp(taken, kPassword);
  auto hidden = loop.await<SignUpResult>([&](auto done) { user->signUp(taken, kPassword, nullptr, done); });
  ASSERT_TRUE(hidden.ok());
  // The outcome is a success, so a caller can tell this case from a finished sign-in only by the
  // absent session.
  EXPECT_FALSE(hidden.value().session);
  EXPECT_FALSE(user->currentSession());
}

TEST_F(Accounts, EmailCodeCreatesTheAccountAndRefusalsAreReported) {
  ClientUnderTest user(loop);
  std::string email = uniqueEmail();
  // With false, an unknown address is refused and no account is made; the same address succeeds
  // below with true.
  auto refused = loop.await<void>([&](auto done) { user->requestEmailCode(email, false, nullptr, done); });
  EXPECT_EQ(failureOf<AuthError>(refused).code(), "otp_disabled");

  auto sent = loop.await<void>([&](auto done) {
    user->requestEmailCode(email, true, json{{"display_name", "Bo"}}, done);
  });
  ASSERT_TRUE(sent.ok());
  // Sent right after the first request, so the service's limit on mails must answer. The text has
  // to mention seconds, as the user needs to know how long to wait.
  auto again = loop.await<void>([&](auto done) { user->requestEmailCode(email, true, nullptr, done); });
  auto limited = failureOf<AuthError>(again);
  EXPECT_EQ(limited.code(), "over_email_send_rate_limit");
  EXPECT_EQ(limited.status(), 429);
  EXPECT_NE(std::string(limited.what()).find("seconds"), std::string::npos);

  // The second request was refused, so the code of the first one is still the one to use.
  std::string code = mailedCode(email);
  // Picks a code that surely differs from the real one: if that happens to be "00000000", the
  // other constant is taken.
  std::string wrong = code == "00000000" ? "11111111" : "00000000";
  auto mistaken =
      loop.await<Session>([&](auto done) { user->verifyCode(email, wrong, CodeType::email, done); });
  EXPECT_EQ(failureOf<AuthError>(mistaken).code(), "otp_expired");

  // The right code must still work after a wrong attempt, and the name given with the first
  // request must be on the account.
  auto session =
      loop.await<Session>([&](auto done) { user->verifyCode(email, code, CodeType::email, done); });
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.value().user.metadata["display_name"], "Bo");
  EXPECT_EQ(user.events, std::vector{AuthEvent::signedIn});
}

TEST_F(Accounts, RecoveryCodeLeadsToANewPassword) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  ClientUnderTest user(loop);
  ASSERT_TRUE(loop.await<void>([&](auto done) { user->requestPasswordReset(email, done); }).ok());
  auto unknown =
      loop.await<void>([&](auto done) { user->requestPasswordReset(uniqueEmail("nobody"), done); });
  EXPECT_TRUE(unknown.ok()) << "the service must not tell which addresses exist";

  auto session = loop.await<Session>(
      [&](auto done) { user->verifyCode(email, mailedCode(email), CodeType::recovery, done); });
  ASSERT_TRUE(session.ok());
  // A recovery code signs the user in as well, but reports passwordRecovery in place of signedIn,
  // so the app can ask for a new password.
  EXPECT_EQ(user.events, std::vector{AuthEvent::passwordRecovery});

  // The first field is the password and the second the metadata; std::nullopt leaves that part out
  // of the change.
  auto same = loop.await<User>([&](auto done) { user->updateUser({kPassword, std::nullopt}, done); });
  EXPECT_EQ(failureOf<AuthError>(same).code(), "same_password");
  auto changed = loop.await<User>([&](auto done) { user->updateUser({"new secret 8", std::nullopt}, done); });
  ASSERT_TRUE(changed.ok());

  // A second client has no session of its own, so its sign-in depends on the password alone: the
  // old one must fail and the new one work.
  ClientUnderTest other(loop);
  auto old = loop.await<Session>([&](auto done) { other->signInWithPassword(email, kPassword, done); });
  EXPECT_EQ(failureOf<AuthError>(old).code(), "invalid_credentials");
  EXPECT_TRUE(
      loop.await<Session>([&](auto done) { other->signInWithPassword(email, "new secret 8", done); }).ok());
}

TEST_F(Accounts, DisplayNameChangeReachesTheSessionAndTheServer) {
  ClientUnderTest user(loop);
  signedInAccount(user, uniqueEmail());
  auto updated = loop.await<User>([&](auto done) {
    user->updateUser({std::nullopt, json{{"display_name", "Ana M."}}}, done);
  });
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(updated.value().metadata["display_name"], "Ana M.");
  // Three places must agree: the returned user, the session held by the client and, through
  // fetchUser below, the server's record.
  EXPECT_EQ(user->currentSession()->user.metadata["display_name"], "Ana M.");
  auto fetched = loop.await<User>([&](auto done) { user->fetchUser(done); });
  ASSERT_TRUE(fetched.ok());
  EXPECT_EQ(fetched.value().metadata["display_name"], "Ana M.");
  // The fetch comes after the update, so this also shows that reading the user adds no other event
  // at the end.
  EXPECT_EQ(user.events.back(), AuthEvent::userUpdated);
}

// The two calls that need a session report `session_missing`, while signing out with nothing to
// end counts as success and raises no event.
TEST_F(Accounts, OperationsThatNeedAnAccountFailWhileSignedOut) {
  ClientUnderTest user(loop);
  EXPECT_EQ(failureOf<AuthError>(loop.await<User>([&](auto done) { user->fetchUser(done); })).code(),
            "session_missing");
  EXPECT_EQ(failureOf<AuthError>(loop.await<Session>([&](auto done) { user->refreshSession(done); })).code(),
            "session_missing");
  EXPECT_TRUE(loop.await<void>([&](auto done) { user->signOut(SignOutScope::local, done); }).ok());
  EXPECT_TRUE(user.events.empty());
}

// Two clients share an account and one of them signs out. With `local` only the other keeps its
// session, with `others` only the caller does, and with `global` neither.
TEST_F(Accounts, SignOutScopesEndTheRightSessions) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, kPassword);
  struct Case {
    SignOutScope scope;
    bool thisDeviceKept;
    bool otherDeviceKept;
  } cases[] = {
      {SignOutScope::local, false, true},
      {SignOutScope::others, true, false},
      {SignOutScope::global, false, false},
  };
  for (const auto& c : cases) {
    // New clients in each round keep the events and sessions of one scope out of the next.
    ClientUnderTest device(loop);
    ClientUnderTest other(loop);
    for (auto* client : {&device, &other})
      ASSERT_TRUE(
          loop.await<Session>([&](auto done) { (*client)->signInWithPassword(email, kPassword, done); })
              .ok());
    ASSERT_TRUE(loop.await<void>([&](auto done) { device->signOut(c.scope, done); }).ok());
    EXPECT_EQ(device->currentSession().has_value(), c.thisDeviceKept);
    // When this device stays signed in, its last event is still the one from signing in, so ending
    // the other sessions must not be reported as a sign-out here.
    EXPECT_EQ(device.events.back(), c.thisDeviceKept ? AuthEvent::signedIn : AuthEvent::signedOut);
    if (c.thisDeviceKept) {
      // A refresh asks the server, so it proves that the session still counts there and is not
      // merely held by the client.
      EXPECT_TRUE(loop.await<Session>([&](auto done) { device->refreshSession(done); }).ok());
    }
    // The other client is not the one that signed out, so a refresh is used to learn whether the
    // server still accepts its session.
    auto renewed = loop.await<Session>([&](auto done) { other->refreshSession(done); });
    EXPECT_EQ(renewed.ok(), c.otherDeviceKept);
    if (!c.otherDeviceKept) {
      EXPECT_EQ(failureOf<AuthError>(renewed).code(), "refresh_token_not_found");
    }
  }
}

// A sign-out that fails on the server must still end the session on this device: the caller gets
// the error, but the session is gone and the event is raised.
TEST_F(Accounts, SignOutEndsTheSessionEvenWhenTheServerFails) {
  ClientUnderTest user(loop);
  signedInAccount(user, uniqueEmail());
  // The body names its code under `code`, which authErrorOf finds with or without the version
  // header.
  failNext(1, 500, R"({"code":"unexpected_failure","message":"the database is down"})");
  auto outcome = loop.await<void>([&](auto done) { user->signOut(SignOutScope::local, done); });
  EXPECT_EQ(failureOf<AuthError>(outcome).code(), "unexpected_failure");
  EXPECT_FALSE(user->currentSession());
  EXPECT_EQ(user.events.back(), AuthEvent::signedOut);
}

}  // namespace
}  // namespace melliwax::backend::testing
