/*
 * Signs the user in with a password or with a code sent by email, on one form that changes its
 * shape. The mode, whether a code was sent and the address it went to are the shared state;
 * showState() turns the first two into visible fields and button texts, so it has to run after
 * they change. submit() reads all three to choose between signing in, sending a code and checking
 * one. A successful sign-in closes the page with true.
 */
#include "pages/login_page.h"

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "pages/forgot_password_page.h"
#include "pages/register_page.h"
#include "utils/trimmed.h"
#include "widgets/navigator.h"

namespace melliwax {

LoginPage::LoginPage(AuthService& auth)
    : AuthFormPage(auth),
      email_(AppIcons::emailOutlined, Gtk::INPUT_PURPOSE_EMAIL),
      password_(AppIcons::lockOutline),
      code_(AuthTextField::kCodeIcon, Gtk::INPUT_PURPOSE_DIGITS) {
  // The order matters: buildBody() shows every widget, and showTexts() ends in showState(), which
  // then hides those the current mode does not use.
  buildBody();
  showTexts();
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &LoginPage::showTexts));
  setFirstField(email_);
}

void LoginPage::buildBody() {
  Gtk::Box& body = scaffold().body();
  email_.setNextField(&password_);
  email_.entry().signal_changed().connect(sigc::mem_fun(*this, &LoginPage::showCodeHint));
  body.pack_start(email_, false, false);

  makeAuthCodeHint(codeHint_);
  body.pack_start(codeHint_, false, false);

  password_.setHidden(passwordHidden_);
  password_.setVisibilityAction([this] {
    passwordHidden_ = !passwordHidden_;
    password_.setHidden(passwordHidden_);
  });
  password_.setSubmitAction([this] { submit(); });
  body.pack_start(password_, false, false);

  code_.setSubmitAction([this] { submit(); });
  body.pack_start(code_, false, false);

  body.pack_start(banner(), false, false);
  body.pack_start(submitButton(), false, false);

  makeAuthLinkButton(resend_);
  resend_.signal_clicked().connect([this] {
    // This calls sendCode() directly because submit() would check the typed code while the address
    // is unchanged.
    if (!busy()) sendCode();
  });
  body.pack_start(resend_, false, false);

  firstSignInHint_.set_justify(Gtk::JUSTIFY_CENTER);
  firstSignInHint_.set_line_wrap(true);
  // A tiny preferred width lets the wrapped text follow the width of the form instead of asking
  // for one long line.
  firstSignInHint_.set_max_width_chars(1);
  firstSignInHint_.get_style_context()->add_class("body-small");
  firstSignInHint_.get_style_context()->add_class("auth-hint");
  body.pack_start(firstSignInHint_, false, false);

  makeAuthLinkButton(modeButton_);
  modeButton_.signal_clicked().connect(sigc::mem_fun(*this, &LoginPage::toggleMode));
  body.pack_start(modeButton_, false, false);

  makeAuthLinkButton(forgot_);
  forgot_.signal_clicked().connect(sigc::mem_fun(*this, &LoginPage::openForgotPassword));
  makeAuthLinkButton(signUp_);
  signUp_.signal_clicked().connect(sigc::mem_fun(*this, &LoginPage::openRegister));
  links_.set_homogeneous(false);
  links_.pack_start(forgot_, false, false);
  links_.pack_end(signUp_, false, false);
  body.pack_start(links_, false, false);

  // show_all() skips widgets marked no-show-all, so it has to run before the marks are set. Once
  // set, they keep a later show_all() on a parent from bringing back fields that showState() has
  // hidden.
  body.show_all();
  for (Gtk::Widget* shownByState : std::initializer_list<Gtk::Widget*>{
           &codeHint_, &password_, &code_, &resend_, &firstSignInHint_, &links_}) {
    shownByState->set_no_show_all(true);
  }
}

void LoginPage::showTexts() {
  scaffold().setTitle(tr("Sign In", "登录"));
  scaffold().setSubtitle(tr("Sign in to sync your hive across devices", "登录后可在不同设备间同步你的蜂巢"));
  email_.setLabel(tr("Email", "邮箱"));
  password_.setLabel(tr("Password", "密码"));
  code_.setLabel(tr("Verification Code", "验证码"));
  setAuthButtonText(resend_, tr("Resend code", "重新发送验证码"));
  firstSignInHint_.set_text(tr("First sign-in creates an account automatically", "首次登录会自动创建账号"));
  setAuthButtonText(forgot_, tr("Forgot password?", "忘记密码？"));
  setAuthButtonText(signUp_, tr("No account yet? Sign up", "还没有账号？立即注册"));
  showState();
}

// Password mode shows the password field and the links. Code mode starts with the email field and
// a "Send Code" button; once a code is sent, the hint, code field and resend button appear and the
// button reads "Sign In".
void LoginPage::showState() {
  const bool codeMode = mode_ == Mode::code;
  const bool awaitingCode = codeMode && codeSent_;
  const bool sendsFromEmail = codeMode && !codeSent_;
  email_.setInputAction(sendsFromEmail ? AuthTextField::InputAction::done : AuthTextField::InputAction::next);
  // Enter in the email field submits only while it is the last field to fill in; the null action
  // takes that away again.
  email_.setSubmitAction(sendsFromEmail ? std::function<void()>([this] { submit(); }) : nullptr);
  email_.setNextField(codeMode ? &code_ : &password_);
  codeHint_.set_visible(awaitingCode);
  password_.set_visible(!codeMode);
  code_.set_visible(awaitingCode);
  resend_.set_visible(awaitingCode);
  firstSignInHint_.set_visible(codeMode);
  links_.set_visible(!codeMode);
  submitButton().setLabel(sendsFromEmail ? tr("Send Code", "发送验证码") : tr("Sign In", "登录"));
  setAuthButtonText(modeButton_, codeMode ? tr("Use password instead", "改用密码登录")
                                          : tr("Sign in with email code", "邮箱验证码登录"));
  showCodeHint();
}

void LoginPage::showCodeHint() { codeHint_.set_text(codeSentText(email_.text())); }

// Switching forgets a code already sent, so coming back to code mode starts with sending one
// again. Typed text stays, but messages and errors go, as they belong to the mode being left.
void LoginPage::toggleMode() {
  if (busy()) return;
  mode_ = mode_ == Mode::password ? Mode::code : Mode::password;
  codeSent_ = false;
  sentTo_.reset();
  banner().setMessage(std::nullopt);
  for (AuthTextField* field : {&email_, &password_, &code_}) field->setError(std::nullopt);
  showState();
}

void LoginPage::submit() {
  if (busy()) return;
  if (mode_ == Mode::password) {
    signIn();
  } else if (codeSent_ && sentTo_ == trimmed(email_.text())) {
    verifyCode();
  } else {
    sendCode();
  }
}

void LoginPage::signIn() {
  banner().setMessage(std::nullopt);
  email_.setError(emailError(email_.text()));
  password_.setError(passwordError(password_.text()));
  // Both fields are checked before this test, so both errors can show at once. startRequest()
  // stands last so that it runs only for valid input. The password is passed on untrimmed, unlike
  // the address.
  if (email_.error() || password_.error() || !startRequest()) return;
  auth_.signIn(trimmed(email_.text()), password_.text(), whileOpen<void>([this] { close(true); }));
}

void LoginPage::sendCode() {
  // The state changes only when the callback runs, so until then the form stays as it was. The
  // address is taken from the callback rather than read again from a field that may have been
  // edited.
  requestCode(email_, code_, &AuthService::sendLoginCode, [this](const std::string& address) {
    codeSent_ = true;
    sentTo_ = address;
    showState();
  });
}

void LoginPage::verifyCode() {
  banner().setMessage(std::nullopt);
  email_.setError(emailError(email_.text()));
  code_.setError(codeError(code_.text()));
  if (email_.error() || code_.error() || !startRequest()) return;
  // The code comes before the address here; both are text, so swapping them would still compile.
  auth_.verifyLoginCode(trimmed(code_.text()), trimmed(email_.text()),
                        whileOpen<void>([this] { close(true); }));
}

void LoginPage::openForgotPassword() {
  if (busy()) return;
  showForgotPasswordPage(
      *this, trimmed(email_.text()),
      [this, alive = aliveToken()](std::optional<bool> reset) {
        // The token is tested before the page is touched, since the answer may come after it has
        // gone. An empty or false answer leaves the login page open.
        if (*alive && reset == true) close(true);
      },
      auth_);
}

void LoginPage::openRegister() {
  if (busy()) return;
  // A sign-up that ends signed in closes this page as well, so whoever opened the login page gets
  // true just as after a direct sign-in.
  Navigator::of(*this).push(std::make_unique<RegisterPage>(auth_),
                            resultOf<bool>([this, alive = aliveToken()](std::optional<bool> signedIn) {
                              if (*alive && signedIn == true) close(true);
                            }));
}

void showLoginPage(Gtk::Widget& context, std::function<void(std::optional<bool>)> done, AuthService& auth) {
  Navigator::of(context).push(std::make_unique<LoginPage>(auth), resultOf<bool>(std::move(done)));
}

}  // namespace melliwax
