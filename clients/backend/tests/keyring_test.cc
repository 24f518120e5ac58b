// The session in a real desktop keyring: gnome-keyring-daemon, unlocked, on this program's own
// session bus.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "backend/secret_session_store.h"
#include "client_harness.h"
#include "keyring_daemon.h"

namespace melliwax::backend::testing {
namespace {

using devbackend::testing::uniqueEmail;

// One daemon serves the whole suite, so items saved by one test are still there for the next; the
// tests stay apart by using different backend addresses. Without the program installed, daemon
// stays null and each test is skipped.
class Keyring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (system("command -v gnome-keyring-daemon >/dev/null") != 0) return;
    daemon = new KeyringDaemon();
  }
  static void TearDownTestSuite() {
    delete daemon;
    daemon = nullptr;
  }
  void SetUp() override {
    if (!daemon) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
  }

  static KeyringDaemon* daemon;
  MainLoop loop;
};

KeyringDaemon* Keyring::daemon = nullptr;

// Saving twice must leave one item with the later value, clearing one address must not touch the
// other, and clearing an item that is already gone must not throw.
TEST_F(Keyring, OneItemPerBackendAddress) {
  SecretSessionStore first("https://one.example.org");
  SecretSessionStore second("https://two.example.org");
  EXPECT_FALSE(first.load());
  first.save("first value");
  first.save("first value, replaced");
  second.save("second value");
  EXPECT_EQ(first.load(), "first value, replaced");
  EXPECT_EQ(second.load(), "second value");
  first.clear();
  EXPECT_FALSE(first.load());
  EXPECT_EQ(second.load(), "second value");
  EXPECT_NO_THROW(first.clear());
}

// Three clients follow one another on the same address: the first signs in, the second finds that
// session and renews it, and the third must find the renewed token and not the first one.
TEST_F(Keyring, SessionSurvivesARestartAndNeverLandsInAPlainFile) {
  std::string email = uniqueEmail();
  localBackend().signUp(email, "correct horse 7");
  // Each call makes a new store object as well, so a session can reach the next client only
  // through the keyring.
  auto clientOn = [&] {
    return std::make_unique<ClientUnderTest>(loop,
                                             std::make_unique<SecretSessionStore>(localBackend().url()));
  };
  Session session;
  {
    // The inner scope destroys this client before the next one is built, as a restart would.
    auto first = clientOn();
    session =
        loop.await<Session>([&](auto done) { (*first)->signInWithPassword(email, "correct horse 7", done); })
            .value();
  }
  Session renewed;
  {
    auto second = clientOn();
    ASSERT_TRUE((*second)->currentSession());
    EXPECT_EQ((*second)->currentSession()->refreshToken, session.refreshToken);
    EXPECT_EQ((*second)->currentSession()->user.id, session.user.id);
    renewed = loop.await<Session>([&](auto done) { (*second)->refreshSession(done); }).value();
  }
  auto third = clientOn();
  ASSERT_TRUE((*third)->currentSession());
  EXPECT_EQ((*third)->currentSession()->refreshToken, renewed.refreshToken);

  // The files are searched as raw bytes while the session is still stored; a match would mean that
  // a token was written unencrypted.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(daemon->dataFolder())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find(renewed.refreshToken), std::string::npos) << entry.path();
    EXPECT_EQ(content.find(renewed.accessToken), std::string::npos) << entry.path();
  }

  ASSERT_TRUE(loop.await<void>([&](auto done) { (*third)->signOut(SignOutScope::local, done); }).ok());
  // The sign-out is checked twice: directly in the keyring, and through a new client that must
  // start without a session.
  EXPECT_FALSE(SecretSessionStore(localBackend().url()).load());
  EXPECT_FALSE((*clientOn())->currentSession());
}

}  // namespace
}  // namespace melliwax::backend::testing
