// The sign-in, sign-up and password-reset pages, drawn in both themes and both languages, each
// in its states: a code sent, a refusal in the banner, field errors. The pictures go to
// $MELLIWAX_SCREENSHOT_DIR when it is set (scripts/page_screenshots.sh), else to a temporary
// directory.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "account_fixture.h"
#include "local_backend.h"
#include "pages/forgot_password_page.h"
#include "pages/login_page.h"
#include "pages/register_page.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using devbackend::testing::uniqueEmail;
using testing::Shot;

class AuthPagesScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  // The theme is applied before the window is shown, and the language was set even earlier by the
  // first member, so pages pushed later are built with both in place.
  AuthPagesScreenshotTest() {
    AppTheme::apply(GetParam().dark);
    testing::showInWindow(window_, host_, 720, 1000);
  }

  // Pushes without a transition, so a short run of the loop is enough before drawing. The
  // navigator owns the page, so the returned reference must not be used after pop().
  template <typename Page>
  Page& push(std::unique_ptr<Page> page) {
    Page& shown = *page;
    navigator_.push(std::move(page), {}, PageTransition::none());
    testing::pump(150);
    return shown;
  }

  // Also hides the snackbar: it belongs to the host, which is what write() draws, so it would
  // otherwise show in the next page's picture.
  void pop() {
    navigator_.pop();
    host_.hideSnackbar();
    testing::pump(100);
  }

  // A failed ASSERT leaves this helper but not the test that called it, so the tests assert the
  // state they need right after.
  template <typename Page>
  void awaitIdle(Page& page) {
    ASSERT_TRUE(testing::runUntil([&page] { return !page.busy(); }, 20000));
    testing::pump(150);
  }

  void write(const std::string& picture) { shots_.write(picture, GetParam(), host_); }

  // Declared first, so the language is in force before the other members are built and until they
  // are gone.
  testing::ScopedLanguage language_{GetParam().language};
  testing::AccountFixture account_;
  Gtk::Window window_;
  Gtk::Label root_{"profile page"};
  Navigator navigator_{root_};
  OverlayHost host_{navigator_};
  testing::ScreenshotFolder shots_;
};

TEST_P(AuthPagesScreenshotTest, SignInSignUpAndReset) {
  const std::string email = account_.confirmedAccount();

  LoginPage& login = push(std::make_unique<LoginPage>(account_.auth));
  login.emailField().setText(email);
  write("login-page");

  login.passwordField().setText("not the password");
  login.submitButton().clicked();
  awaitIdle(login);
  ASSERT_TRUE(login.banner().message());
  write("login-error");

  // In this mode a first submit sends a code and a second one submits it. The assertion on
  // codeSent() separates the two steps.
  login.toggleMode();
  login.emailField().setText(uniqueEmail("pictures"));
  login.submitButton().clicked();
  awaitIdle(login);
  ASSERT_TRUE(login.codeSent());
  login.codeField().setText("1234");
  login.submitButton().clicked();
  testing::pump(150);
  write("login-code");
  pop();

  RegisterPage& signUp = push(std::make_unique<RegisterPage>(account_.auth));
  write("register-page");
  signUp.nameField().setText(GetParam().language == AppLanguage::chinese ? "小蜜蜂" : "Ana");
  // Bad input for three fields at once: a domain without a dot, a five-character password and a
  // confirmation that differs from it (1234 against 12345).
  signUp.emailField().setText("ana@example");
  signUp.passwordField().setText("12345");
  signUp.confirmationField().setText("1234");
  signUp.submitButton().clicked();
  testing::pump(150);
  write("register-errors");
  pop();

  // The page gets the address of the account made at the top, so the code can be requested without
  // typing.
  ForgotPasswordPage& reset = push(std::make_unique<ForgotPasswordPage>(email, account_.auth));
  write("forgot-password");
  reset.submitButton().clicked();
  awaitIdle(reset);
  ASSERT_TRUE(reset.codeSent());
  testing::pump(300);
  write("forgot-password-code");

  // Checked while the reset page is still open, since the host must have a page to examine.
  testing::expectThemeReached(host_, GetParam().dark);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, AuthPagesScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
