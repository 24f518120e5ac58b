// The sign-in page against the local backend: validation before any request, password and code
// sign-in, the code-sent state, busy handling, server errors in both languages, the keyboard.
#include "pages/login_page.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "auth_page_fixture.h"
#include "pages/forgot_password_page.h"
#include "pages/register_page.h"
#include "scoped_language.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::localBackend;
using testing::mailedCode;
using testing::uniqueEmail;

// Shared by the accounts created on the backend and the forms that sign in to them, so a test that
// wants a refusal types something else or injects an error.
const std::string kPassword = "correct horse 7";

// Opens a sign-in page on the fixture's navigator and drives it through its own controls. What the
// page closes with collects in `results`: nothing there means it is still open, true means signed
// in, and an empty optional means it was left by going back. Tests that reach the backend take a
// fresh address from uniqueEmail(), so accounts and the server's sending limits do not carry over
// from one test to another.
class LoginPageTest : public testing::AuthPageTest {
 protected:
  // The navigator owns the page, so the reference is good until the page is popped or closes
  // itself after a sign-in. The service decides whether requests go to the local backend (`auth`)
  // or fail as unreachable (`unavailable`).
  LoginPage& open(AuthService& service) { return push(std::make_unique<LoginPage>(service)); }
  LoginPage& open() { return open(auth); }

  // Code mode with a code sent to `email`.
  LoginPage& openWithCodeSent(const std::string& email) {
    // A new page starts in password mode, so one toggle leads to code mode. The checks are EXPECT
    // and not ASSERT because ASSERT returns from the function without a value, which one that
    // returns a reference cannot do. A failed send therefore prints the banner text and the
    // calling test carries on.
    LoginPage& page = open();
    page.toggleMode();
    page.emailField().setText(email);
    page.submitButton().clicked();
    EXPECT_TRUE(awaitIdle(page));
    EXPECT_TRUE(page.codeSent()) << page.banner().message().value_or("");
    return page;
  }
};

// An empty optional means that the field must show no error. When both are empty the input passes
// validation, and the test then expects the banner.
struct ValidationCase {
  const char* name;
  const char* email;
  const char* password;
  std::optional<std::string> emailError, passwordError;
};

// Against a service without a backend: input that passes validation meets the
// unreachable-service banner, so a case without the banner proves that nothing was asked.
TEST_F(LoginPageTest, SubmittingShowsTheFieldErrorsAndAsksNothing) {
  // The blank address counts as missing, not as malformed, because it is trimmed before it is
  // judged. The last row passes for the same reason, and also because signing in asks only for
  // some password: the single "x" is not held to the minimum length.
  const ValidationCase cases[] = {
      {"empty", "", "", "Please enter your email", "Please enter your password"},
      {"blank email", "  \t ", "secret", "Please enter your email", {}},
      {"no dot", "a@b", "secret", "Please enter a valid email address", {}},
      {"no at", "ana.example.org", "secret", "Please enter a valid email address", {}},
      {"empty password", "ana@example.org", "", {}, "Please enter your password"},
      {"spaces around the address, a short password", "  ana@example.org\t", "x", {}, {}},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A page per case, so that the check before the submit sees untouched fields and not the
    // errors of the previous row.
    LoginPage& page = open(unavailable);
    page.emailField().setText(c.email);
    page.passwordField().setText(c.password);
    EXPECT_FALSE(page.emailField().errorLabel().get_visible()) << "nothing is checked before a submit";
    page.submitButton().clicked();
    EXPECT_EQ(page.emailField().error(), c.emailError);
    EXPECT_EQ(page.emailField().errorLabel().get_visible(), c.emailError.has_value());
    EXPECT_EQ(page.passwordField().error(), c.passwordError);
    // For "no dot" the address error makes this false and the banner must stay away. For the last
    // row both errors are absent, so it is true and the banner must appear.
    const bool passed = !c.emailError && !c.passwordError;
    EXPECT_EQ(page.banner().message().has_value(), passed);
    // Checked straight after the click with no main loop run: the unavailable service answers
    // within the call, so the page is idle again already.
    EXPECT_FALSE(page.busy());
    navigator.pop();
    settle();
  }
}

TEST_F(LoginPageTest, CodeLengthAloneDecidesSoEightLettersAreSent) {
  const std::string email = uniqueEmail("letters");
  struct Case {
    const char* code;
    std::optional<std::string> codeError;
    std::optional<std::string> banner;
  };
  // Seven characters are too few, and " 123456789" is still nine after trimming. An empty field
  // has its own message. Eight letters pass the length check and are refused by the server, so
  // that row alone expects a banner and no field error.
  const Case cases[] = {
      {"1234567", "The code is 8 digits", {}},
      {" 123456789", "The code is 8 digits", {}},
      {"", "Please enter the code", {}},
      {"abcdefgh", {}, "The code is incorrect or has expired"},
  };
  // One page serves all rows. A refused code must leave the code state as it was, or the next
  // submit would send a new code instead of checking the one typed.
  LoginPage& page = openWithCodeSent(email);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    page.codeField().setText(c.code);
    page.submitButton().clicked();
    ASSERT_TRUE(awaitIdle(page));
    EXPECT_EQ(page.codeField().error(), c.codeError);
    EXPECT_EQ(page.banner().message(), c.banner);
  }
  EXPECT_TRUE(results.empty());
}

TEST_F(LoginPageTest, WithoutABackendEverySubmitSaysSoAndSendsNothing) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    // Set before the page is opened and kept to the end of the pass, so that the page's texts are
    // made and compared in the same language.
    testing::ScopedLanguage scoped(language);
    const std::string expected = language == AppLanguage::english
                                     ? "Can't reach the sign-in service. Check your network."
                                     : "无法连接登录服务，请检查网络";
    const std::string email = uniqueEmail("offline");
    LoginPage& page = open(unavailable);
    page.emailField().setText(email);
    page.passwordField().setText(kPassword);
    page.submitButton().clicked();
    EXPECT_EQ(page.banner().message(), expected);
    EXPECT_FALSE(page.busy());

    page.toggleMode();
    // Also needed by the check further down: if the old banner stayed, the same text would be
    // found after the second submit even if that submit had done nothing.
    EXPECT_FALSE(page.banner().message()) << "changing the mode clears the banner";
    page.emailField().setText(email);
    page.submitButton().clicked();
    EXPECT_EQ(page.banner().message(), expected);
    EXPECT_FALSE(page.codeSent());
    // No mail exists for the address, which shows from the receiving side that no code went out.
    EXPECT_EQ(mailedCode(email), "");
    EXPECT_TRUE(page.submitButton().is_sensitive());
    navigator.pop();
    settle();
  }
}

TEST_F(LoginPageTest, PasswordSignInTrimsTheAddressAndClosesWithTrue) {
  const std::string email = uniqueEmail("password");
  localBackend().signUp(email, kPassword);
  LoginPage& page = open();
  // The account was created with the bare address, so the sign-in can succeed only if the spaces
  // and the tab are removed first.
  page.emailField().setText("  " + email + "\t");
  page.passwordField().setText(kPassword);
  press(page.passwordField());  // Enter in the password field signs in
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  EXPECT_EQ(onlyResult(), true);
  EXPECT_TRUE(auth.isSignedIn());
  EXPECT_EQ(auth.email(), email);
  // Signing in must also switch the user whose data the app works on: the id held by `users` has
  // to be that of the new session.
  EXPECT_EQ(users.userId(), auth.client()->currentSession()->user.id) << "the rows follow the account";
}

TEST_F(LoginPageTest, ABusyPageIgnoresASecondSubmitAndDisablesEveryControl) {
  const std::string email = uniqueEmail("busy");
  LoginPage& page = open();
  page.toggleMode();
  page.emailField().setText(email);
  page.submitButton().clicked();
  // No main loop has run since the click, so the answer cannot have been handled yet and the page
  // is certain to be seen in its busy state.
  ASSERT_TRUE(page.busy());
  EXPECT_TRUE(page.submitButton().busy());
  // GTK keeps two separate flags: child visibility is set by the parent container, while
  // is_visible() covers the widget and its ancestors. The ring is on screen only when both hold.
  EXPECT_TRUE(page.submitButton().ring().get_child_visible() && page.submitButton().ring().is_visible());
  for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{&page.emailField().entry(),
                                                                  &page.submitButton(), &page.modeButton()}) {
    EXPECT_FALSE(control->is_sensitive()) << accessibleName(*control);
  }
  // A second send of the same address within a minute would be refused by the server, and
  // the banner would say so.
  page.submitButton().clicked();
  // The disabled field cannot take the keyboard; its Enter handler must refuse as well.
  page.emailField().entry().activate();
  // Called directly because the disabled mode button would block a click. The method has to refuse
  // on its own, or the answer would arrive in a mode that did not ask for it.
  page.toggleMode();
  EXPECT_EQ(page.mode(), LoginPage::Mode::code);
  ASSERT_TRUE(awaitIdle(page));
  // Leaves time for the refusal of a wrongly sent second request to arrive. Without it the banner
  // could be empty merely because the check came too early.
  testing::pump(300);
  EXPECT_FALSE(page.banner().message()) << page.banner().message().value_or("");
  EXPECT_TRUE(page.codeSent());
  EXPECT_TRUE(page.emailField().entry().is_sensitive());
  EXPECT_EQ(snackbarText(), "Code sent to " + email + ". Check your inbox (and spam).");
}

TEST_F(LoginPageTest, CodeSignInShowsTheCodeStateAndVerifiesTheTrimmedCode) {
  const std::string email = uniqueEmail("code");
  LoginPage& page = open();
  EXPECT_FALSE(page.codeField().get_visible());
  page.modeButton().clicked();
  EXPECT_EQ(page.submitButton().labelText(), "Send Code");
  EXPECT_TRUE(page.firstSignInHint().get_visible());
  EXPECT_FALSE(page.passwordField().get_visible());
  EXPECT_FALSE(page.forgotButton().is_visible());
  // The address is the last field for now, so Enter in it submits. Once the code field appears
  // below it, the action becomes `next` and Enter moves on instead.
  EXPECT_EQ(page.emailField().inputAction(), AuthTextField::InputAction::done);

  page.emailField().setText(email);
  press(page.emailField());  // Enter sends the code
  ASSERT_TRUE(awaitIdle(page));
  ASSERT_TRUE(page.codeSent());
  EXPECT_TRUE(page.codeField().get_visible());
  EXPECT_TRUE(page.resendButton().get_visible());
  EXPECT_EQ(page.codeHint().get_text(), "Code sent to " + email + ". Check your inbox (and spam).");
  EXPECT_EQ(page.submitButton().labelText(), "Sign In");
  EXPECT_EQ(page.emailField().inputAction(), AuthTextField::InputAction::next);

  // The hint now has two spaces, one from the sentence and one from the field. The added space
  // does not count as a new address, because the trimmed text still equals the one the code went
  // to, so the next submit verifies.
  page.emailField().setText(" " + email);
  EXPECT_EQ(page.codeHint().get_text(), "Code sent to  " + email + ". Check your inbox (and spam).")
      << "the hint shows the address as typed";
  // The padding would make the code ten characters long, so it passes the check for eight only
  // when trimmed first.
  page.codeField().setText(" " + mailedCode(email) + " ");
  press(page.codeField());
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  EXPECT_EQ(onlyResult(), true);
  EXPECT_EQ(auth.email(), email);
}

TEST_F(LoginPageTest, EditingTheAddressAfterACodeWasSentSendsANewCodeInsteadOfVerifying) {
  const std::string first = uniqueEmail("first");
  const std::string second = uniqueEmail("second");
  LoginPage& page = openWithCodeSent(first);
  page.emailField().setText(second);
  // The page still shows the code state of the first address. What decides is the comparison of
  // the typed address with the one the last code went to: they differ, so this submit sends.
  // Verifying would have stopped at "Please enter the code".
  page.submitButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_FALSE(page.codeField().error()) << "the empty code field was not checked: nothing was verified";
  EXPECT_FALSE(page.banner().message());
  EXPECT_NE(mailedCode(second), "");
  EXPECT_EQ(snackbarText(), "Code sent to " + second + ". Check your inbox (and spam).");

  // Signs in only if the page now remembers the second address as the one with a code. Otherwise
  // this submit would count as another edit and send once more.
  page.codeField().setText(mailedCode(second));
  page.submitButton().clicked();
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  EXPECT_EQ(auth.email(), second);
}

TEST_F(LoginPageTest, ResendAsksTheServerAgainWithoutAWaitOfItsOwn) {
  const std::string email = uniqueEmail("resend");
  LoginPage& page = openWithCodeSent(email);
  // The button works immediately after the first send. The banner text comes from the server's
  // refusal, which proves that the request was made and not held back by the page.
  page.resendButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_EQ(page.banner().message(), "Too many attempts. Please try again later.") << "the server's window";

  // One second more than the minute within which the server refuses to send to the same address
  // again. The refusal has left the code state in place, so Resend is still there to be clicked.
  testing::advanceServerClock(61);
  page.resendButton().clicked();
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_FALSE(page.banner().message());
  page.codeField().setText(mailedCode(email));
  page.submitButton().clicked();
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  EXPECT_EQ(onlyResult(), true);
}

TEST_F(LoginPageTest, ChangingTheModeClearsTheCodeStateTheBannerAndTheFieldErrors) {
  const std::string email = uniqueEmail("toggle");
  LoginPage& page = openWithCodeSent(email);
  // A single digit fails the length check on the page itself, so the error is there right after
  // the click and no request has to be awaited.
  page.codeField().setText("1");
  page.submitButton().clicked();
  ASSERT_TRUE(page.codeField().error());
  page.modeButton().clicked();
  EXPECT_EQ(page.mode(), LoginPage::Mode::password);
  EXPECT_FALSE(page.codeSent());
  EXPECT_FALSE(page.codeField().error());
  EXPECT_FALSE(page.codeField().get_visible());
  EXPECT_TRUE(page.passwordField().get_visible());

  // The password field is still empty, which gives an error in this mode too. The toggle that
  // follows must clear it, so the clearing is shown in both directions.
  page.submitButton().clicked();
  ASSERT_TRUE(page.passwordField().error());
  page.modeButton().clicked();
  EXPECT_FALSE(page.passwordField().error());
  EXPECT_FALSE(page.codeSent()) << "back in code mode, a new code must be sent";
  EXPECT_EQ(page.submitButton().labelText(), "Send Code");
}

// The body and status make up the server's reply, and the two texts are what the banner must show
// for it in each language.
struct ServerError {
  const char* body;
  int status;
  const char* english;
  const char* chinese;
};

TEST_F(LoginPageTest, ServerRefusalsShowTheirTextInBothLanguages) {
  // The error code picks the text, not the status or the server's own message: the rows with 422
  // lead to different texts, and the two rate limit codes lead to the same one. An unknown code
  // falls back to the server's message, untranslated in both languages. A reply that cannot be
  // read as an account reply gets the general failure text, even with status 200.
  const ServerError errors[] = {
      {R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})", 400,
       "Incorrect email or password", "邮箱或密码不正确"},
      {R"({"code":400,"error_code":"email_not_confirmed","msg":"Email not confirmed"})", 400,
       "Please confirm your email first", "请先到邮箱完成确认"},
      {R"({"code":422,"error_code":"user_already_exists","msg":"User already registered"})", 422,
       "This email is already registered", "该邮箱已被注册"},
      {R"({"code":422,"error_code":"email_exists","msg":"Email exists"})", 422,
       "This email is already registered", "该邮箱已被注册"},
      {R"({"code":422,"error_code":"weak_password","msg":"Password should be at least 6 characters."})", 422,
       "Password must be at least 6 characters", "密码至少需要 6 位"},
      {R"({"code":400,"error_code":"email_address_invalid","msg":"Email address is invalid"})", 400,
       "Please enter a valid email address", "请输入有效的邮箱地址"},
      {R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"email rate limit exceeded"})", 429,
       "Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试"},
      {R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})", 429,
       "Too many attempts. Please try again later.", "尝试过于频繁，请稍后再试"},
      {R"({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})", 403,
       "The code is incorrect or has expired", "验证码不正确或已过期"},
      {R"({"code":422,"error_code":"same_password","msg":"New password should be different."})", 422,
       "New password can't be the same as the current one", "新密码不能与当前密码相同"},
      {R"({"code":400,"error_code":"brand_new_code","msg":"Something the app does not know"})", 400,
       "Something the app does not know", "Something the app does not know"},
      {"<html>not an account reply</html>", 200, "Sign-in failed. Please try again.", "操作失败，请稍后重试"},
  };
  const std::string email = uniqueEmail("refused");
  // Address and password are right, so without the injected reply the sign-in would succeed. The
  // refusals can therefore come only from the rows of the table.
  localBackend().signUp(email, kPassword);
  for (const ServerError& error : errors) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
      SCOPED_TRACE(error.body);
      testing::ScopedLanguage scoped(language);
      LoginPage& page = open();
      page.emailField().setText(email);
      page.passwordField().setText(kPassword);
      // Armed again in each pass, after the account was created and right before the submit, so
      // that the sign-in request is the one to meet it.
      testing::failNext(error.status, error.body);
      page.submitButton().clicked();
      ASSERT_TRUE(awaitIdle(page));
      EXPECT_EQ(page.banner().message(), language == AppLanguage::english ? error.english : error.chinese);
      EXPECT_TRUE(page.banner().get_visible());
      EXPECT_FALSE(auth.isSignedIn());
      EXPECT_TRUE(results.empty()) << "a failure never closes the page";
      navigator.pop();
      settle();
      // Popping the page is itself recorded as a result without a value. Left in place, it would
      // fail the check for emptiness in the next pass.
      results.clear();
    }
  }
}

TEST_F(LoginPageTest, WhileBusyEnterReachesNoControlAndAfterARefusalTheKeyboardIsBack) {
  const std::string email = uniqueEmail("focus");
  localBackend().signUp(email, kPassword);
  LoginPage& page = open();
  page.emailField().setText(email);
  page.passwordField().setText("not the password");
  // has_focus() is true only inside a window that holds the input focus, so the focus checks below
  // depend on this call.
  testing::activateWindow(window);
  page.passwordField().focusInput();
  // The button rather than Enter, so that no answer can arrive before the checks below.
  page.submitButton().clicked();
  ASSERT_TRUE(page.busy());
  EXPECT_FALSE(page.passwordField().entry().has_focus()) << "a disabled field cannot keep the keyboard";
  // A second Enter while the request runs neither submits again nor goes back.
  testing::sendKey(window, GDK_KEY_Return);
  // Had the keyboard moved to the Back button when the field was disabled, the Enter would have
  // closed the page and left a result here.
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(awaitIdle(page));
  EXPECT_EQ(page.banner().message(), "Incorrect email or password");
  // The keyboard returns to the field that lost it, not to the first field of the page, so the
  // password can be typed again at once.
  EXPECT_TRUE(page.passwordField().entry().has_focus());
  EXPECT_TRUE(results.empty());
}

TEST_F(LoginPageTest, APageLeftWhileItsRequestRunsIgnoresTheAnswer) {
  const std::string email = uniqueEmail("left");
  localBackend().signUp(email, kPassword);
  LoginPage& page = open();
  page.emailField().setText(email);
  page.passwordField().setText(kPassword);
  page.submitButton().clicked();
  ASSERT_TRUE(page.busy());
  page.scaffold().backButton().clicked();
  // Waits on the service because the page is gone and its reference must no longer be used.
  // Leaving does not cancel the request: the account still ends up signed in.
  ASSERT_TRUE(testing::runUntil([this] { return auth.isSignedIn(); }, 20000));
  // Gives a late answer time to reach the closed page. If it were still acted on, a second result
  // or a further pop would show in the checks below.
  testing::pump(200);
  EXPECT_EQ(onlyResult(), std::nullopt) << "left by going back";
  EXPECT_EQ(navigator.depth(), 0u);
}

TEST_F(LoginPageTest, RegisteringWithConfirmationPendingReturnsHereWithTheMessage) {
  LoginPage& page = open();
  page.signUpButton().clicked();
  settle();
  // The pointer form of the cast gives null for a page of another type, so a wrong page ends the
  // test with a failed assertion instead of a crash.
  auto* registerPage = dynamic_cast<RegisterPage*>(&navigator.topPage());
  ASSERT_NE(registerPage, nullptr);
  registerPage->nameField().setText(" Ana ");
  registerPage->emailField().setText(uniqueEmail("register"));
  registerPage->passwordField().setText(kPassword);
  registerPage->confirmationField().setText(kPassword);
  registerPage->submitButton().clicked();
  // Compares addresses: the registration page has to close by itself and uncover the very page it
  // was opened from, not a new sign-in page.
  ASSERT_TRUE(testing::runUntil([&] { return &navigator.topPage() == &page; }, 20000));
  settle();
  EXPECT_EQ(snackbarText(), "Registered. Please confirm your email, then sign in.");
  EXPECT_TRUE(results.empty()) << "the sign-in page stays open";
  EXPECT_FALSE(auth.isSignedIn());
}

TEST_F(LoginPageTest, ForgotPasswordOpensTheResetPageWithTheTrimmedAddress) {
  LoginPage& page = open();
  page.emailField().setText("  ana@example.org ");
  page.forgotButton().clicked();
  settle();
  auto* reset = dynamic_cast<ForgotPasswordPage*>(&navigator.topPage());
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->emailField().text(), "ana@example.org");
  // Going back from the reset page hands over no success, so the sign-in page must stay open. The
  // next test covers the other outcome, where a finished reset closes both.
  reset->scaffold().backButton().clicked();
  settle();
  EXPECT_EQ(&navigator.topPage(), &page);
  EXPECT_TRUE(results.empty());
}

TEST_F(LoginPageTest, AResetFromTheSignInPageClosesItWithTrue) {
  const std::string email = uniqueEmail("reset");
  localBackend().signUp(email, kPassword);
  LoginPage& page = open();
  page.emailField().setText(email);
  page.forgotButton().clicked();
  settle();
  // The reference form of the cast throws std::bad_cast for another page type, so no null check is
  // needed.
  auto& reset = dynamic_cast<ForgotPasswordPage&>(navigator.topPage());
  // Nothing is typed before this click: the address was carried over from the sign-in page. The
  // same button first sends the code and, once it was sent, submits the new password.
  reset.submitButton().clicked();
  ASSERT_TRUE(awaitIdle(reset));
  ASSERT_TRUE(reset.codeSent());
  reset.codeField().setText(mailedCode(email));
  // Must differ from the account's current password, since the server has a refusal for an
  // unchanged one.
  reset.passwordField().setText("another horse 8");
  reset.confirmationField().setText("another horse 8");
  reset.submitButton().clicked();
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  settle();
  EXPECT_EQ(onlyResult(), true);
  // The reset page closes first and its success makes the sign-in page close as well. Both
  // references are dead from here on, so the remaining checks look only at the fixture.
  EXPECT_EQ(navigator.depth(), 0u) << "both pages closed";
  EXPECT_EQ(snackbarText(), "Password reset. You're signed in.");
  EXPECT_EQ(auth.email(), email);
}

TEST_F(LoginPageTest, TabVisitsTheControlsInReadingOrderAndEachHasAName) {
  LoginPage& page = open();
  testing::activateWindow(window);
  page.emailField().focusInput();
  const std::vector<Gtk::Widget*> visited = testing::tabCycle(window);
  EXPECT_EQ(testing::missedByTab(visited, page), "");
  const std::vector<Gtk::Widget*> order{&page.emailField().entry(),
                                        &page.passwordField().entry(),
                                        &page.passwordField().eyeButton(),
                                        &page.submitButton(),
                                        &page.modeButton(),
                                        &page.forgotButton(),
                                        &page.signUpButton()};
  std::vector<Gtk::Widget*> seen;
  for (Gtk::Widget* widget : visited) {
    // Tab also stops at controls outside the list, such as the Back button. They are dropped so
    // that only the relative order of the listed ones is compared.
    if (std::find(order.begin(), order.end(), widget) != order.end()) seen.push_back(widget);
  }
  // The round may be recorded from any starting point, so it is turned until the address comes
  // first: submit, mode, forgot, sign up, address, password, eye becomes the expected order. If
  // the address was not visited, std::find gives the end, the rotation changes nothing and the
  // comparison fails as it should.
  std::rotate(seen.begin(), std::find(seen.begin(), seen.end(), order.front()), seen.end());
  EXPECT_EQ(seen, order);
  for (Gtk::Widget* control : testing::focusableWidgets(page)) {
    // A control without a name has nothing else to be identified by, so the failure prints its GTK
    // type.
    EXPECT_NE(accessibleName(*control), "") << G_OBJECT_TYPE_NAME(control->gobj());
  }
}

TEST_F(LoginPageTest, EachAccountPageGivesTheKeyboardToItsFirstFieldWhenItComesIn) {
  testing::activateWindow(window);
  LoginPage& login = open();
  // The test has not asked for the focus: the page takes it on its own as it comes in. The two
  // pages below are pushed on top of this one, so each has to take the keyboard over from the page
  // it covers.
  EXPECT_TRUE(login.emailField().entry().has_focus());
  RegisterPage& registration = push(std::make_unique<RegisterPage>(auth));
  EXPECT_TRUE(registration.nameField().entry().has_focus());
  // The address is already filled in, yet the keyboard still goes to that field and does not skip
  // to a later one.
  ForgotPasswordPage& reset = push(std::make_unique<ForgotPasswordPage>("bee@example.org", auth));
  EXPECT_TRUE(reset.emailField().entry().has_focus());
  // Once in, Tab goes round as usual: from the last control it reaches the Back button too.
  const std::vector<Gtk::Widget*> visited = testing::tabCycle(window);
  EXPECT_EQ(testing::missedByTab(visited, reset), "");
}

TEST_F(LoginPageTest, EnterInTheAddressMovesToThePasswordAndTheEyeShowsIt) {
  LoginPage& page = open();
  testing::activateWindow(window);
  page.emailField().focusInput();
  // In password mode Enter in the address moves on and submits nothing. The password is still
  // empty, so a submit would have marked that field with an error.
  press(page.emailField());
  EXPECT_TRUE(page.passwordField().entry().has_focus());
  EXPECT_TRUE(page.passwordField().hidden());
  EXPECT_EQ(page.passwordField().eyeButton().get_tooltip_text(), "Password");
  // The accessible name tells what a click will do, so it changes with the state: "Show Password"
  // while the text is hidden, "Hide Password" once it is shown.
  EXPECT_EQ(accessibleName(page.passwordField().eyeButton()), "Show Password");
  page.passwordField().eyeButton().clicked();
  EXPECT_FALSE(page.passwordField().hidden());
  EXPECT_EQ(accessibleName(page.passwordField().eyeButton()), "Hide Password");
  EXPECT_TRUE(results.empty());
}

TEST_F(LoginPageTest, ShowLoginPageCompletesWithTrueOnceSignedIn) {
  const std::string email = uniqueEmail("shown");
  localBackend().signUp(email, kPassword);
  // A list and not a single value, so that a callback run twice would be noticed.
  std::vector<std::optional<bool>> outcomes;
  // Enters through the free function instead of the fixture's push, so the outcome arrives in this
  // callback and not in `results`.
  showLoginPage(
      root, [&](std::optional<bool> outcome) { outcomes.push_back(outcome); }, auth);
  settle();
  auto& page = dynamic_cast<LoginPage&>(navigator.topPage());
  page.emailField().setText(email);
  page.passwordField().setText(kPassword);
  page.submitButton().clicked();
  ASSERT_TRUE(testing::runUntil([&] { return !outcomes.empty(); }, 20000));
  // The braces make a list with the one element true, not a list of a given size, so the callback
  // must have run exactly once and with true.
  EXPECT_EQ(outcomes, std::vector<std::optional<bool>>{true});
}

}  // namespace
}  // namespace melliwax
