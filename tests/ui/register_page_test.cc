// The sign-up page against the local backend (which asks new addresses to confirm first):
// validation of all four fields, the pending-confirmation answer, busy handling, the keyboard.
#include "pages/register_page.h"

#include <gdk/gdkkeysyms.h>

#include "auth_page_fixture.h"
#include "scoped_language.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::uniqueEmail;

// Fills in and submits the sign-up page as a user would, then checks the field errors, the banner,
// the result the page closes with and the snackbar. The validation test uses `unavailable`, a
// service that cannot be reached, while the others use `auth` and the local backend. A page that
// closes adds an entry to `results`, so an empty list means that it stayed open. The pages, the
// navigator and the result list come from the shared fixture, and a test that opens several pages
// has to pop or clear between rounds.
const std::string kPassword = "correct horse 7";

class RegisterPageTest : public testing::AuthPageTest {
 protected:
  RegisterPage& open(AuthService& service) { return push(std::make_unique<RegisterPage>(service)); }

  static void fill(RegisterPage& page, const std::string& name, const std::string& email,
                   const std::string& password, const std::string& confirmation) {
    page.nameField().setText(name);
    page.emailField().setText(email);
    page.passwordField().setText(password);
    page.confirmationField().setText(confirmation);
  }
};

struct ValidationCase {
  const char* name;
  const char* displayName;
  const char* email;
  const char* password;
  const char* confirmation;
  // An empty optional means that the field must show no error.
  std::optional<std::string> nameError, emailError, passwordError, confirmationError;
};

// Against a service without a backend: input that passes validation meets the
// unreachable-service banner, so a case without the banner proves that nothing was asked.
TEST_F(RegisterPageTest, EveryFieldIsCheckedOnSubmitAndOnlyValidInputIsSent) {
  // The password limit counts characters, not bytes: "密码密码密" is 15 bytes in UTF-8 but five
  // characters and is refused, while "secret" with exactly six passes. U+3000 is a wide space, so
  // a name made of it counts as blank. The name and email may have white space around them, but
  // "secret" and "secret " do not match, so passwords are compared untrimmed. With all fields
  // empty the two passwords are equal, and the confirmation shows no error.
  const ValidationCase cases[] = {
      {"all empty",
       "",
       "",
       "",
       "",
       "Please enter a display name",
       "Please enter your email",
       "Please enter your password",
       {}},
      {"blank name",
       " \u3000 ",
       "ana@example.org",
       "secret",
       "secret",
       "Please enter a display name",
       {},
       {},
       {}},
      {"no dot", "Ana", "ana@example", "secret", "secret", {}, "Please enter a valid email address", {}, {}},
      {"five characters",
       "Ana",
       "ana@example.org",
       "12345",
       "12345",
       {},
       {},
       "Password must be at least 6 characters",
       {}},
      {"five wide characters",
       "Ana",
       "ana@example.org",
       "密码密码密",
       "密码密码密",
       {},
       {},
       "Password must be at least 6 characters",
       {}},
      {"mismatch", "Ana", "ana@example.org", "secret", "secret ", {}, {}, {}, "Passwords do not match"},
      {"six wide characters and white space around",
       "  Ana ",
       "\tana@example.org  ",
       "密码密码密码",
       "密码密码密码",
       {},
       {},
       {},
       {}},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new page, so no error or banner is carried over from the one before.
    RegisterPage& page = open(unavailable);
    fill(page, c.displayName, c.email, c.password, c.confirmation);
    press(page.confirmationField());  // Enter in the last field signs up
    EXPECT_EQ(page.nameField().error(), c.nameError);
    EXPECT_EQ(page.emailField().error(), c.emailError);
    EXPECT_EQ(page.passwordField().error(), c.passwordError);
    EXPECT_EQ(page.confirmationField().error(), c.confirmationError);
    // This holds for the last case alone, the one expected to reach the service and show the
    // banner.
    const bool passed = !c.nameError && !c.emailError && !c.passwordError && !c.confirmationError;
    EXPECT_EQ(page.banner().message(),
              passed ? std::optional<std::string>("Can't reach the sign-in service. Check your network.")
                     : std::nullopt);
    navigator.pop();
    settle();
  }
  // One result for each of the seven cases: a page popped from outside reports one too.
  EXPECT_EQ(results.size(), 7u);
}

TEST_F(RegisterPageTest, ASignUpAwaitingConfirmationClosesWithFalseAndTheMessage) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    testing::ScopedLanguage scoped(language);
    // Both languages share one list, and the wait below ends as soon as it holds anything.
    results.clear();
    RegisterPage& page = open(auth);
    fill(page, " Ana ", " " + uniqueEmail("confirm") + " ", kPassword, kPassword);
    page.submitButton().clicked();
    // Busy has to be set before the click returns, otherwise the second click and the Enter
    // further down could start another sign-up.
    ASSERT_TRUE(page.busy());
    for (Gtk::Widget* control :
         std::initializer_list<Gtk::Widget*>{&page.nameField().entry(), &page.confirmationField().entry(),
                                             &page.signInButton(), &page.passwordField().eyeButton()}) {
      EXPECT_FALSE(control->is_sensitive()) << accessibleName(*control);
    }
    page.submitButton().clicked();
    page.confirmationField().entry().activate();
    ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
    // Leaves time for a second answer to arrive, so that a repeated sign-up would show up in the
    // results.
    testing::pump(200);
    EXPECT_EQ(onlyResult(), false);
    EXPECT_EQ(snackbarText(), language == AppLanguage::english
                                  ? "Registered. Please confirm your email, then sign in."
                                  : "注册成功，请到邮箱完成确认后登录");
    EXPECT_FALSE(auth.isSignedIn());
    // Without a confirmed address there is no session, so the user id has to remain that of the
    // device.
    EXPECT_EQ(users.userId(), users.deviceId()) << "nothing was handed to an account";
  }
}

TEST_F(RegisterPageTest, AServerRefusalStaysOnThePageInTheBanner) {
  testing::ScopedLanguage scoped(AppLanguage::chinese);
  RegisterPage& page = open(auth);
  fill(page, "Ana", uniqueEmail("weak"), kPassword, kPassword);
  // The password passes the page's own checks, so the refusal can only come from this prepared
  // answer. The page has to show its own text for the error code, in Chinese here, and not the
  // server's English msg.
  testing::failNext(422, R"({"code":422,"error_code":"weak_password","msg":"Password is known to be weak"})");
  page.submitButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_EQ(page.banner().message(), "密码至少需要 6 位");
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(page.nameField().entry().is_sensitive());
}

TEST_F(RegisterPageTest, SignInInsteadClosesWithFalseWithoutAMessage) {
  RegisterPage& page = open(auth);
  page.signInButton().clicked();
  settle();
  // The same result as for a sign-up awaiting confirmation; only the missing snackbar tells the
  // two apart.
  EXPECT_EQ(onlyResult(), false);
  EXPECT_EQ(snackbarText(), "");
}

TEST_F(RegisterPageTest, TabVisitsTheFieldsInOrderEveryControlHasANameAndTheEyeShowsBoth) {
  RegisterPage& page = open(auth);
  testing::activateWindow(window);
  page.nameField().focusInput();
  // Return goes to whichever widget has the focus, so three presses lead from the name to the
  // confirmation. None is sent from the last field, where Return would submit the form.
  for (AuthTextField* next : {&page.emailField(), &page.passwordField(), &page.confirmationField()}) {
    testing::sendKey(*keyboardFocus(page), GDK_KEY_Return);
    EXPECT_TRUE(next->entry().has_focus()) << next->label();
  }
  EXPECT_TRUE(results.empty());
  const std::vector<Gtk::Widget*> visited = testing::tabCycle(window);
  EXPECT_EQ(testing::missedByTab(visited, page), "");
  for (Gtk::Widget* control : testing::focusableWidgets(page)) {
    EXPECT_NE(accessibleName(*control), "") << G_OBJECT_TYPE_NAME(control->gobj());
  }
  // The confirmation field has an eye button but keeps it hidden, because the one in the password
  // field uncovers both.
  EXPECT_FALSE(page.confirmationField().eyeButton().get_visible());
  page.passwordField().eyeButton().clicked();
  EXPECT_FALSE(page.passwordField().hidden());
  EXPECT_FALSE(page.confirmationField().hidden()) << "one flag hides both";
  EXPECT_NE(page.legalNotice().get_text().raw().find("Terms of Use"), std::string::npos);
}

}  // namespace
}  // namespace melliwax
