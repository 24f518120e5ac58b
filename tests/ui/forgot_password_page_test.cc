// The password-reset page against the local backend: the send step, the reset step's
// validation, a failed update retried without a new code, resending, no backend.
#include "pages/forgot_password_page.h"

#include <gdk/gdkkeysyms.h>

#include "auth_page_fixture.h"
#include "scoped_language.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::localBackend;
using testing::mailedCode;
using testing::uniqueEmail;

// The password accounts are signed up with. Offering it again as the new one makes the backend
// refuse the update after it has accepted the code.
const std::string kPassword = "correct horse 7";

class ForgotPasswordPageTest : public testing::AuthPageTest {
 protected:
  // The caller picks the service: `auth` talks to the local backend, `unavailable` stands for
  // having none.
  ForgotPasswordPage& open(const std::string& email, AuthService& service) {
    return push(std::make_unique<ForgotPasswordPage>(email, service));
  }

  // The page of a confirmed account, with a recovery code sent.
  ForgotPasswordPage& openWithCodeSent(const std::string& email) {
    localBackend().signUp(email, kPassword);
    ForgotPasswordPage& page = open(email, auth);
    page.submitButton().clicked();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
    // return the page.
    EXPECT_TRUE(awaitIdle(page));
    EXPECT_TRUE(page.codeSent()) << page.banner().message().value_or("");
    return page;
  }

  // Overwrites all three fields, so nothing typed for an earlier attempt remains.
  static void fill(ForgotPasswordPage& page, const std::string& code, const std::string& password,
                   const std::string& confirmation) {
    page.codeField().setText(code);
    page.passwordField().setText(password);
    page.confirmationField().setText(confirmation);
  }
};

TEST_F(ForgotPasswordPageTest, TheSendStepChecksTheAddressAndEnterSendsTheCode) {
  const std::string email = uniqueEmail("send");
  localBackend().signUp(email, kPassword);
  ForgotPasswordPage& page = open("ana@", auth);
  EXPECT_EQ(page.emailField().text(), "ana@");
  EXPECT_EQ(page.submitButton().labelText(), "Send Code");
  EXPECT_FALSE(page.codeField().get_visible());
  EXPECT_EQ(page.emailField().inputAction(), AuthTextField::InputAction::done);
  // The address is the only field of this step, so Enter in it submits just as the button does.
  press(page.emailField());
  EXPECT_EQ(page.emailField().error(), "Please enter a valid email address");
  // Blanks count as no address: the message is the one for an empty field, not the one for a
  // malformed address.
  page.emailField().setText("   ");
  page.submitButton().clicked();
  EXPECT_EQ(page.emailField().error(), "Please enter your email");

  // The blanks around the address are dropped before it is sent, as the mail arriving at the bare
  // address shows.
  page.emailField().setText(" " + email + " ");
  press(page.emailField());
  ASSERT_TRUE(awaitIdle(page));
  ASSERT_TRUE(page.codeSent());
  EXPECT_FALSE(page.emailField().error());
  EXPECT_NE(mailedCode(email), "");
  EXPECT_EQ(snackbarText(), "Code sent to " + email + ". Check your inbox (and spam).");
  // The element type is spelled out because pointers to different widget classes give the compiler
  // no common type to deduce.
  for (Gtk::Widget* shown : std::initializer_list<Gtk::Widget*>{
           &page.codeField(), &page.passwordField(), &page.confirmationField(), &page.resendButton()}) {
    EXPECT_TRUE(shown->get_visible());
  }
  EXPECT_EQ(page.submitButton().labelText(), "Reset Password");
  EXPECT_TRUE(page.codeField().entry().has_focus());
  // The field's own text goes in here, blanks included, hence two spaces before the address and
  // one before the full stop; the snackbar above has the trimmed address.
  EXPECT_EQ(page.codeHint().get_text(), "Code sent to  " + email + " . Check your inbox (and spam).")
      << "the hint shows the address as typed";
}

// Input for the reset step and the error expected under each field; an empty optional means that
// the field must show none.
struct ResetCase {
  const char* name;
  const char* code;
  const char* password;
  const char* confirmation;
  std::optional<std::string> codeError, passwordError, confirmationError;
};

TEST_F(ForgotPasswordPageTest, TheResetStepChecksCodeAndNewPasswordTogetherBeforeAnyRequest) {
  // Each row breaks one rule, apart from the first, where code and password complain together. Its
  // confirmation gets no error, since two empty passwords match.
  const ResetCase cases[] = {
      {"all empty", "", "", "", "Please enter the code", "Please enter your password", {}},
      {"seven", "1234567", "new secret", "new secret", "The code is 8 digits", {}, {}},
      {"nine", "123456789", "new secret", "new secret", "The code is 8 digits", {}, {}},
      {"short", "12345678", "12345", "12345", {}, "Password must be at least 6 characters", {}},
      {"mismatch", "12345678", "new secret", "new secre", {}, {}, "Passwords do not match"},
  };
  ForgotPasswordPage& page = openWithCodeSent(uniqueEmail("checks"));
  // The cases share one page, so an empty optional also checks that the error of an earlier case
  // has been cleared: the code error of "nine" must be gone in "short".
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    fill(page, c.code, c.password, c.confirmation);
    page.submitButton().clicked();
    // Checked straight after the click, without running the main loop, so a request just started
    // would still show as busy.
    EXPECT_FALSE(page.busy()) << "nothing was sent";
    EXPECT_EQ(page.codeField().error(), c.codeError);
    EXPECT_EQ(page.passwordField().error(), c.passwordError);
    EXPECT_EQ(page.confirmationField().error(), c.confirmationError);
  }
  // The address can still be edited in the second step and is checked again there, along with the
  // other fields.
  page.emailField().setText("nobody");
  page.submitButton().clicked();
  EXPECT_EQ(page.emailField().error(), "Please enter a valid email address");
  EXPECT_FALSE(page.busy());
}

TEST_F(ForgotPasswordPageTest, AFailedUpdateIsRetriedWithAnotherPasswordWithoutANewCode) {
  const std::string email = uniqueEmail("retry");
  ForgotPasswordPage& page = openWithCodeSent(email);
  // The pasted code has blanks around it and must still be accepted. The password is the current
  // one, so verification succeeds and the update alone fails.
  fill(page, " " + mailedCode(email) + " ", kPassword, kPassword);
  press(page.confirmationField());
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_EQ(page.banner().message(), "New password can't be the same as the current one");
  EXPECT_TRUE(auth.isSignedIn()) << "the verified code signed the user in";
  // Signed in or not, the page has not reported a result yet, because the password is still
  // unchanged.
  EXPECT_TRUE(results.empty());

  // The code was used up; verifying it again would fail.
  fill(page, "00000000", "another horse 8", "another horse 8");
  page.submitButton().clicked();
  // Waits for the reported result rather than for an idle page, since success ends the page's
  // work.
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  testing::pump(200);
  EXPECT_EQ(onlyResult(), true);
  EXPECT_EQ(snackbarText(), "Password reset. You're signed in.");
  // Signs in at the backend directly, past the page and its service, to show that the new password
  // is really the stored one.
  const auto signIn =
      localBackend().post("/auth/v1/token?grant_type=password",
                          nlohmann::json{{"email", email}, {"password", "another horse 8"}}.dump());
  EXPECT_EQ(signIn.status, 200) << signIn.body;
}

// Starts like the retry test, with a verified code and a refused password, but then asks for a new
// code. That must undo the shortcut which lets a retry skip verification.
TEST_F(ForgotPasswordPageTest, ResendingForgetsTheVerifiedAddress) {
  const std::string email = uniqueEmail("resend");
  ForgotPasswordPage& page = openWithCodeSent(email);
  fill(page, mailedCode(email), kPassword, kPassword);
  page.submitButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  ASSERT_EQ(page.banner().message(), "New password can't be the same as the current one");

  // Moves the server's clock on instead of waiting in real time before the second code is
  // requested.
  testing::advanceServerClock(61);
  page.resendButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  // The message of the refused password belongs to the earlier attempt and goes away with the new
  // code.
  EXPECT_FALSE(page.banner().message());
  // The retry test succeeds with these same values; the resend in between is what makes the wrong
  // code matter here.
  fill(page, "00000000", "another horse 8", "another horse 8");
  page.submitButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_EQ(page.banner().message(), "The code is incorrect or has expired") << "the code is verified again";
  EXPECT_TRUE(results.empty());
}

TEST_F(ForgotPasswordPageTest, WithoutABackendEverySubmitSaysSoAndSendsNothing) {
  testing::ScopedLanguage scoped(AppLanguage::chinese);
  const std::string email = uniqueEmail("offline");
  ForgotPasswordPage& page = open(email, unavailable);
  // No awaitIdle is needed: the answer is there as soon as the click returns, and the page stays
  // in the send step.
  page.submitButton().clicked();
  EXPECT_EQ(page.banner().message(), "无法连接登录服务，请检查网络");
  EXPECT_FALSE(page.codeSent());
  EXPECT_FALSE(page.busy());
  EXPECT_EQ(mailedCode(email), "");
}

TEST_F(ForgotPasswordPageTest, ShowForgotPasswordPagePrefillsTheAddressAndEveryControlHasAName) {
  // A list rather than a single value, so a callback run twice would be noticed. The optional
  // keeps leaving the page (nullopt) apart from a reported true or false.
  std::vector<std::optional<bool>> outcomes;
  showForgotPasswordPage(
      root, "ana@example.org", [&](std::optional<bool> outcome) { outcomes.push_back(outcome); }, auth);
  // The page is opened through the root widget, so it has to arrive on the navigator before it can
  // be fetched as the top page.
  settle();
  auto& page = dynamic_cast<ForgotPasswordPage&>(navigator.topPage());
  EXPECT_EQ(page.emailField().text(), "ana@example.org");
  // Goes through whatever can take the keyboard instead of a fixed list, so a control added later
  // is covered too; the widget's type name identifies a failure.
  for (Gtk::Widget* control : testing::focusableWidgets(page)) {
    EXPECT_NE(accessibleName(*control), "") << G_OBJECT_TYPE_NAME(control->gobj());
  }
  press(page.emailField(), GDK_KEY_Escape);  // Escape leaves the page
  ASSERT_TRUE(testing::runUntil([&] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, std::vector<std::optional<bool>>{std::nullopt});
}

}  // namespace
}  // namespace melliwax
