/*
 * Drives sign-up, sign-in, sign-out and account deletion through AuthService against a local
 * backend, then checks the messages built from its errors. The fixture's await turns each
 * callback-style call into an Outcome, so a test reads as a straight sequence of steps. Account
 * tests watch the effects together: the current user id, the owner of the local garden rows and
 * the analytics events. The steps share one database and one session, so their order matters: rows
 * planted before a sign-in are the ones it hands over. The message and age tests at the end are
 * plain tables that need no backend.
 */
#include "services/auth_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "account_fixture.h"
#include "backend/backend_error.h"
#include "local_backend.h"

namespace melliwax {
namespace {

using backend::Outcome;
using devbackend::testing::LocalBackend;
using devbackend::testing::uniqueEmail;
using testing::AccountFixture;

// Has to equal the password that confirmedAccount registers, because signIn falls back to it. The
// recovery test also relies on that match to provoke "same_password".
constexpr char kPassword[] = "correct horse 7";

class AuthServiceTest : public ::testing::Test, protected AccountFixture {
 protected:
  // Leaves the result unchecked, so a test can assert either success or a particular refusal.
  Outcome<void> signIn(const std::string& email, const std::string& password = kPassword) {
    return await<void>([&](auto done) { auth.signIn(email, password, done); });
  }

  // The dereference relies on insertGarden returning a garden whose id is set.
  std::string plantGarden(const std::string& name) {
    Garden garden;
    garden.name = name;
    return *gardens.insertGarden(garden).id;
  }

  // Lists what the current user sees. Sorting frees the comparisons from the store's order;
  // std::string compares bytes as unsigned values, so the ASCII "Thesis" comes before the UTF-8
  // "万花园".
  std::vector<std::string> gardenNames() {
    std::vector<std::string> names;
    for (const auto& garden : gardens.getAllGardens()) names.push_back(garden.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Counts by SQL for whichever owner is given, past the current user's view. That is how a test
  // can see an account's rows after it has signed out.
  std::int64_t rowsOwnedBy(const std::string& owner) {
    return firstIntValue(database.db().rawQuery("SELECT COUNT(*) FROM gardens WHERE user_id = ?", {owner}))
        .value_or(0);
  }
};

// Turns an outcome into one comparable string. value() rethrows the stored error, and the
// bracketed answers can't be mistaken for a server code, so a failed comparison shows which of the
// three results came back.
std::string authCode(const Outcome<void>& outcome) {
  try {
    outcome.value();
  } catch (const backend::AuthError& error) {
    return error.code();
  } catch (...) {
    return "(not an authentication error)";
  }
  return "(success)";
}

// Follows the rows through sign-in, sign-out and a second sign-in. Ownership moves from the device
// id to the account id and stays there, while the current user id returns to the device id on
// sign-out.
TEST_F(AuthServiceTest, PasswordSignInHandsTheSignedOutRowsToTheAccountAndSignOutLeavesThemThere) {
  // Taken before sign-in, to be compared with the current id and the row owners afterwards.
  const std::string deviceId = users.deviceId();
  plantGarden("Thesis");
  const std::string email = confirmedAccount();
  EXPECT_FALSE(auth.isSignedIn());

  ASSERT_TRUE(signIn("  " + email + "\t").ok()) << "the address is sent trimmed";
  ASSERT_TRUE(auth.isSignedIn());
  EXPECT_EQ(auth.email(), email);
  // The backend session's own user id serves as the reference, so the local user id is checked
  // against the server's idea of the account.
  const std::string accountId = auth.client()->currentSession()->user.id;
  EXPECT_EQ(users.userId(), accountId);
  EXPECT_TRUE(users.hasAccount());
  EXPECT_EQ(rowsOwnedBy(deviceId), 0);
  EXPECT_EQ(gardenNames(), (std::vector<std::string>{"Thesis", "万花园"})) << "one default garden, merged";
  EXPECT_EQ(eventNames(), std::vector<std::string>{"login"});

  ASSERT_TRUE(await<void>([&](auto done) { auth.signOut(done); }).ok());
  EXPECT_FALSE(auth.isSignedIn());
  EXPECT_EQ(users.userId(), deviceId);
  EXPECT_EQ(gardenNames(), std::vector<std::string>{"万花园"})
      << "the device starts over with its own garden";
  // The two rows are "Thesis" and the default garden. gardenNames no longer lists them because the
  // current user is the device again.
  EXPECT_EQ(rowsOwnedBy(accountId), 2) << "signing out deletes nothing";

  // By now the device has a fresh default garden of its own. Signing in must merge it again, so
  // the list still holds two names and not a second "万花园".
  ASSERT_TRUE(signIn(email).ok());
  EXPECT_EQ(gardenNames(), (std::vector<std::string>{"Thesis", "万花园"}))
      << "the same account sees its rows again";
}

TEST_F(AuthServiceTest, RefusalsComeBackWithTheServersCodeAndChangeNothing) {
  const std::string email = confirmedAccount();
  EXPECT_EQ(authCode(signIn(email, "wrong password")), "invalid_credentials");
  EXPECT_FALSE(auth.isSignedIn());
  EXPECT_FALSE(users.hasAccount());

  // Eight digits, the length of a mailed code, so the refusal concerns the code's value and not
  // its shape. The server answers a wrong code and an expired one with the same "otp_expired".
  const auto wrongCode = await<void>([&](auto done) { auth.verifyLoginCode("00000000", email, done); });
  EXPECT_EQ(authCode(wrongCode), "otp_expired");
  // Neither failed attempt may be recorded as a login.
  EXPECT_TRUE(eventNames().empty());
}

// A successful outcome holding false means the account was created but has no session yet. The
// device id stays current and keeps its one garden row, yet the sign-up event is already recorded,
// with email_verified 0.
TEST_F(AuthServiceTest, SignUpThatAwaitsConfirmationAnswersFalseAndClaimsNothing) {
  const std::string deviceId = users.deviceId();
  const auto outcome =
      await<bool>([&](auto done) { auth.signUp(" Bee ", uniqueEmail("new"), kPassword, done); });
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome.value());
  EXPECT_FALSE(auth.isSignedIn());
  EXPECT_EQ(users.userId(), deviceId);
  EXPECT_EQ(rowsOwnedBy(deviceId), 1);
  // The uploader's rows are read after a flush, which passes the recorded events on to it.
  analytics.flush();
  // Stops the test here when there is no uploader, before the pointer is used.
  ASSERT_NE(uploader, nullptr);
  ASSERT_EQ(uploader->rows().size(), 1u);
  EXPECT_EQ(uploader->rows()[0]["name"], "sign_up");
  EXPECT_EQ(uploader->rows()[0]["params"], (nlohmann::json{{"method", "email"}, {"email_verified", 0}}));
}

// Signing in by code creates the account when the address is new, so the event name has to tell
// the two situations apart. The test runs the same steps twice and changes the account's age in
// between.
TEST_F(AuthServiceTest, FirstCodeSignInOfANewAddressCountsAsSignUpAndALaterOneAsLogin) {
  const std::string email = uniqueEmail("code");
  ASSERT_TRUE(await<void>([&](auto done) { auth.sendLoginCode(email, done); }).ok());
  const std::string code = mailedCode(email);
  ASSERT_EQ(code.size(), 8u);
  // The added spaces check that a pasted code is trimmed before it is sent.
  ASSERT_TRUE(await<void>([&](auto done) { auth.verifyLoginCode(" " + code + " ", email, done); }).ok());
  EXPECT_TRUE(auth.isSignedIn());
  EXPECT_TRUE(users.hasAccount());
  analytics.flush();
  ASSERT_EQ(uploader->rows().size(), 1u);
  EXPECT_EQ(uploader->rows()[0]["name"], "sign_up");
  EXPECT_EQ(uploader->rows()[0]["params"]["method"], "email_code");

  ASSERT_TRUE(await<void>([&](auto done) { auth.signOut(done); }).ok());
  // Without this the second sign-in would follow moments after the account's creation and count as
  // a sign-up again. Eleven minutes lies past the ten-minute limit that createdWithinTenMinutes
  // applies.
  LocalBackend::shared().sql(
      "UPDATE auth.users SET created_at = now() - interval '11 minutes' WHERE email = '" + email + "'");
  ASSERT_TRUE(await<void>([&](auto done) { auth.sendLoginCode(email, done); }).ok());
  ASSERT_TRUE(await<void>([&](auto done) { auth.verifyLoginCode(mailedCode(email), email, done); }).ok());
  analytics.flush();
  // The uploader keeps earlier rows, so the new event is the second one, at index 1.
  ASSERT_EQ(uploader->rows().size(), 2u);
  EXPECT_EQ(uploader->rows()[1]["name"], "login");
  EXPECT_EQ(uploader->rows()[1]["params"], (nlohmann::json{{"method", "email_code"}}));
}

// The recovery code is used up by signing in, and the session it opens is what permits the
// password change. A refused password therefore leaves the user signed in and free to try another.
TEST_F(AuthServiceTest, RecoveryCodeSignsInAndThePasswordCanBeRetriedWithoutANewCode) {
  const std::string email = confirmedAccount();
  ASSERT_TRUE(await<void>([&](auto done) { auth.sendPasswordResetCode(email, done); }).ok());
  ASSERT_TRUE(await<void>([&](auto done) { auth.verifyRecoveryCode(mailedCode(email), email, done); }).ok());
  EXPECT_TRUE(auth.isSignedIn());

  EXPECT_EQ(authCode(await<void>([&](auto done) { auth.updatePassword(kPassword, done); })), "same_password");
  ASSERT_TRUE(await<void>([&](auto done) { auth.updatePassword("a new secret", done); }).ok());
  // Signing out first makes the next two sign-ins depend on the password alone: the old one must
  // fail and the new one must work.
  ASSERT_TRUE(await<void>([&](auto done) { auth.signOut(done); }).ok());
  EXPECT_EQ(authCode(signIn(email)), "invalid_credentials");
  EXPECT_TRUE(signIn(email, "a new secret").ok());
}

// A name of nothing but blanks reads back as no name, the same as an account that was never given
// one.
TEST_F(AuthServiceTest, DisplayNameIsTheTrimmedTextOfTheMetadataOrNone) {
  ASSERT_TRUE(signIn(confirmedAccount()).ok());
  EXPECT_EQ(auth.displayName(), std::nullopt);
  ASSERT_TRUE(await<void>([&](auto done) { auth.updateDisplayName("  Worker Bee\n", done); }).ok());
  EXPECT_EQ(auth.displayName(), "Worker Bee");
  ASSERT_TRUE(await<void>([&](auto done) { auth.updateDisplayName("   ", done); }).ok());
  EXPECT_EQ(auth.displayName(), std::nullopt);
}

// The second attempt uses the same address and password that had just worked, so the deletion
// alone explains the refusal.
TEST_F(AuthServiceTest, DeletedAccountCannotSignInAgain) {
  const std::string email = confirmedAccount();
  ASSERT_TRUE(signIn(email).ok());
  ASSERT_TRUE(await<void>([&](auto done) { auth.deleteAccount(done); }).ok());
  EXPECT_EQ(authCode(signIn(email)), "invalid_credentials");
}

// A plain TEST, because the fixture has to be built by hand with false, which leaves it without a
// backend. Each operation must still call back with a failure; one that stayed silent would leave
// its caller waiting.
TEST(AuthServiceWithoutBackend, IsUnavailableSaysWhyOnceAndFailsEveryOperationWithoutAnswering) {
  ::testing::internal::CaptureStdout();
  // Built while stdout is captured, since the explanation is printed during construction.
  AccountFixture fixture(false);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Supabase initialize failed: this build names no backend"), std::string::npos)
      << printed;
  EXPECT_FALSE(fixture.auth.isAvailable());
  EXPECT_FALSE(fixture.auth.isSignedIn());
  EXPECT_EQ(fixture.auth.email(), std::nullopt);

  const auto outcome = fixture.await<void>([&](auto done) { fixture.auth.signIn("a@b.c", "secret", done); });
  EXPECT_EQ(authErrorMessage(outcome.error(), AppLanguage::english), "Sign-in failed. Please try again.");
  EXPECT_FALSE(
      fixture.await<bool>([&](auto done) { fixture.auth.signUp("A", "a@b.c", "secret", done); }).ok());
  EXPECT_FALSE(fixture.await<void>([&](auto done) { fixture.auth.signOut(done); }).ok());
}

// One row of the message tables: an error and its text in both languages.
struct MessageCase {
  // An exception_ptr keeps the thrown type, so network, auth and REST errors can share one table.
  std::exception_ptr error;
  const char* english;
  const char* chinese;
};

// A known code selects a translated text. An unknown or empty code falls back to the server's
// message, which is the same in both languages, and an error that isn't an AuthError gets the
// general text.
TEST(AuthErrorMessage, MapsTheKnownCodesAndKeepsTheServersOwnWordsOtherwise) {
  // The default message is a marker: if "server words" turned up for a known code, the mapping
  // would have been missed.
  const auto auth = [](const char* code, const char* message = "server words") {
    return std::make_exception_ptr(backend::AuthError(code, message, 400));
  };
  const MessageCase cases[] = {
      {std::make_exception_ptr(backend::NetworkError("no route", false)), "Sign-in failed. Please try again.",
       "操作失败，请稍后重试"},
      {auth("invalid_credentials"), "Incorrect email or password", "邮箱或密码不正确"},
      {auth("email_not_confirmed"), "Please confirm your email first", "请先到邮箱完成确认"},
      {auth("user_already_exists"), "This email is already registered", "该邮箱已被注册"},
      {auth("email_exists"), "This email is already registered", "该邮箱已被注册"},
      {auth("weak_password"), "Password must be at least 6 characters", "密码至少需要 6 位"},
      {auth("email_address_invalid"), "Please enter a valid email address", "请输入有效的邮箱地址"},
      {auth("over_email_send_rate_limit"), "Too many attempts. Please try again later.",
       "尝试过于频繁，请稍后再试"},
      {auth("over_request_rate_limit"), "Too many attempts. Please try again later.",
       "尝试过于频繁，请稍后再试"},
      {auth("otp_expired"), "The code is incorrect or has expired", "验证码不正确或已过期"},
      {auth("same_password"), "New password can't be the same as the current one",
       "新密码不能与当前密码相同"},
      {auth("signup_disabled", "Signups not allowed for this instance"),
       "Signups not allowed for this instance", "Signups not allowed for this instance"},
      {auth("", "Bare message"), "Bare message", "Bare message"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(authErrorMessage(entry.error, AppLanguage::english), entry.english);
    EXPECT_EQ(authErrorMessage(entry.error, AppLanguage::chinese), entry.chinese);
  }
}

// The error code or the message text can select a rule, and the text matches in any letter case,
// as "DELETE_ACCOUNT" and "Permission DENIED" show. An AuthError gets its sign-in message; what
// remains gets the general text, including the 23503 row, whose message merely contains the word
// "delete".
TEST(DeleteAccountErrorMessage, TriesTheRulesInOrder) {
  const auto rest = [](const char* code, const char* message) {
    return std::make_exception_ptr(backend::RestError(code, message, 400));
  };
  const char* missing =
      "Account deletion isn't set up on the server yet (the delete_account function is missing).";
  const char* refused =
      "The server refused the deletion: the delete_account function is missing its execute permission or "
      "isn't "
      "SECURITY DEFINER.";
  const char* generic = "Couldn't delete the account. Please try again.";
  const MessageCase cases[] = {
      {rest("PGRST202", "x"), missing, "服务端还没部署删除账号接口（缺少 delete_account 函数）。"},
      {rest("PGRST203", "x"), missing, "服务端还没部署删除账号接口（缺少 delete_account 函数）。"},
      {rest("", "Could not find the function public.DELETE_ACCOUNT without parameters"), missing,
       "服务端还没部署删除账号接口（缺少 delete_account 函数）。"},
      {rest("42501", "x"), refused,
       "服务端拒绝了删除操作：delete_account 函数缺少 EXECUTE 权限，或没写成 SECURITY DEFINER。"},
      {rest("XX000", "Permission DENIED for function"), refused,
       "服务端拒绝了删除操作：delete_account 函数缺少 EXECUTE 权限，或没写成 SECURITY DEFINER。"},
      {std::make_exception_ptr(backend::AuthError("invalid_credentials", "m", 400)),
       "Incorrect email or password", "邮箱或密码不正确"},
      {rest("23503", "update or delete violates a foreign key"), generic, "删除账号失败，请稍后重试"},
      {std::make_exception_ptr(backend::NetworkError("timeout", true)), generic, "删除账号失败，请稍后重试"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(deleteAccountErrorMessage(entry.error, AppLanguage::english), entry.english);
    EXPECT_EQ(deleteAccountErrorMessage(entry.error, AppLanguage::chinese), entry.chinese);
  }
}

// The distance is cut to whole minutes and its sign ignored: 599 seconds is 9 minutes and counts,
// 600 is 10 and does not, and 599 seconds before creation counts too, which tolerates a clock
// running behind the server's. Fractions and offsets are understood, 09:00+01:00 being 08:00Z.
// Text that is no timestamp gives false.
TEST(CreatedWithinTenMinutes, CountsWholeMinutesEitherWay) {
  const std::int64_t created = 1'800'000'000;  // 2027-01-15T08:00:00Z
  const std::string text = "2027-01-15T08:00:00Z";
  const struct {
    std::string createdAt;
    std::int64_t now;
    bool expected;
  } cases[] = {
      {text, created + 599, true},
      {text, created + 600, false},
      {text, created - 599, true},
      {"2027-01-15T08:00:00.123456+00:00", created + 30, true},
      {"2027-01-15T09:00:00+01:00", created + 30, true},
      {"", created, false},
      {"yesterday", created, false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(createdWithinTenMinutes(entry.createdAt, entry.now), entry.expected)
        << entry.createdAt << " " << entry.now;
  }
}

}  // namespace
}  // namespace melliwax
