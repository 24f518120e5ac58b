/*
 * Runs a password reset in two stages told apart by codeSent_. At first the code, password and
 * resend parts are hidden and submit sends a code; when that succeeds the flag flips and showState
 * derives visibility, labels and key actions from it. From then on submit checks the fields,
 * verifies the code unless this address was verified already, sets the new password and closes the
 * page with true.
 */
#include "pages/forgot_password_page.h"

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "utils/trimmed.h"
#include "widgets/navigator.h"

namespace melliwax {

ForgotPasswordPage::ForgotPasswordPage(const std::string& email, AuthService& auth)
    : AuthFormPage(auth),
      email_(AppIcons::emailOutlined, Gtk::INPUT_PURPOSE_EMAIL),
      code_(AuthTextField::kCodeIcon, Gtk::INPUT_PURPOSE_DIGITS),
      password_(AppIcons::lockOutline),
      confirmation_(AppIcons::lockOutline) {
  email_.setText(email);
  buildBody();
  showTexts();
  // A member slot of a widget is tracked by sigc, so the connection goes away with the page
  // although the language signal lives on.
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &ForgotPasswordPage::showTexts));
  setFirstField(email_);
}

void ForgotPasswordPage::buildBody() {
  Gtk::Box& body = scaffold().body();
  email_.setNextField(&code_);
  email_.entry().signal_changed().connect([this] { codeHint_.set_text(codeSentText(email_.text())); });
  body.pack_start(email_, false, false);

  makeAuthCodeHint(codeHint_);
  body.pack_start(codeHint_, false, false);

  code_.setNextField(&password_);
  password_.setNextField(&confirmation_);
  // The password field's action flips both fields together, so the two entries are shown or hidden
  // alike.
  password_.setVisibilityAction([this] {
    passwordHidden_ = !passwordHidden_;
    for (AuthTextField* field : {&password_, &confirmation_}) field->setHidden(passwordHidden_);
  });
  for (AuthTextField* field : {&password_, &confirmation_}) field->setHidden(passwordHidden_);
  confirmation_.setInputAction(AuthTextField::InputAction::done);
  confirmation_.setSubmitAction([this] { submit(); });
  for (AuthTextField* field : {&code_, &password_, &confirmation_}) body.pack_start(*field, false, false);

  body.pack_start(banner(), false, false);
  body.pack_start(submitButton(), false, false);

  makeAuthLinkButton(resend_);
  resend_.signal_clicked().connect([this] {
    // Calls sendCode directly, because submit would reset the password at this stage; that
    // bypasses submit's busy check, so it is repeated here.
    if (!busy()) sendCode();
  });
  body.pack_start(resend_, false, false);

  body.show_all();
  // Done after show_all, which would otherwise skip these widgets and leave their inner parts
  // hidden. From here on a later show_all can't reveal them, and showState alone sets their
  // visibility.
  for (Gtk::Widget* shownByState :
       std::initializer_list<Gtk::Widget*>{&codeHint_, &code_, &password_, &confirmation_, &resend_}) {
    shownByState->set_no_show_all(true);
  }
}

void ForgotPasswordPage::showTexts() {
  scaffold().setTitle(tr("Reset Password", "重置密码"));
  scaffold().setSubtitle(
      tr("Enter your account email and we'll send an 8-digit code", "输入账号邮箱，我们会发送 8 位验证码"));
  email_.setLabel(tr("Email", "邮箱"));
  code_.setLabel(tr("Verification Code", "验证码"));
  password_.setLabel(tr("Password", "密码"));
  confirmation_.setLabel(tr("Confirm Password", "确认密码"));
  setAuthButtonText(resend_, tr("Resend code", "重新发送验证码"));
  showState();
}

void ForgotPasswordPage::showState() {
  // Until a code is sent the email is the last visible field, so its key action submits the form.
  // Afterwards it leads on to the code field and the submit action is cleared.
  email_.setInputAction(codeSent_ ? AuthTextField::InputAction::next : AuthTextField::InputAction::done);
  email_.setSubmitAction(codeSent_ ? nullptr : std::function<void()>([this] { submit(); }));
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{&codeHint_, &code_, &password_, &confirmation_, &resend_}) {
    widget->set_visible(codeSent_);
  }
  codeHint_.set_text(codeSentText(email_.text()));
  submitButton().setLabel(codeSent_ ? tr("Reset Password", "重置密码") : tr("Send Code", "发送验证码"));
}

void ForgotPasswordPage::submit() {
  if (busy()) return;
  if (codeSent_) {
    resetPassword();
  } else {
    sendCode();
  }
}

void ForgotPasswordPage::sendCode() {
  requestCode(email_, code_, &AuthService::sendPasswordResetCode, [this](const std::string&) {
    codeSent_ = true;
    // A new code starts verification over: the next reset must verify it, even for the same
    // address.
    verifiedEmail_.reset();
    showState();
  });
}

void ForgotPasswordPage::resetPassword() {
  // All four errors are set before one is tested, so the user sees every problem at once and
  // errors from an earlier try are replaced. The email is checked again because it stays editable
  // after the code was sent.
  email_.setError(emailError(email_.text()));
  code_.setError(codeError(code_.text()));
  password_.setError(newPasswordError(password_.text()));
  confirmation_.setError(confirmationError(password_.text(), confirmation_.text()));
  for (AuthTextField* field : {&email_, &code_, &password_, &confirmation_}) {
    if (field->error()) return;
  }
  if (!startRequest()) return;
  const std::string address = trimmed(email_.text());
  const std::string password = password_.text();
  // An empty verifiedEmail_ equals no string, so the first try goes on to verify the code. Editing
  // the address after a verified try makes the two differ and the code is verified again.
  if (verifiedEmail_ == address) {
    updatePassword(password);
    return;
  }
  // Address and password are captured by value: the reply may come after this call has returned,
  // and it must act on what was submitted, not on what the fields hold by then.
  auth_.verifyRecoveryCode(trimmed(code_.text()), address, whileOpen<void>([this, address, password] {
                             verifiedEmail_ = address;
                             updatePassword(password);
                           }));
}

void ForgotPasswordPage::updatePassword(const std::string& password) {
  auth_.updatePassword(password, whileOpen<void>([this] {
                         showMessage(tr("Password reset. You're signed in.", "密码已重置，已为你登录"));
                         close(true);
                       }));
}

void showForgotPasswordPage(Gtk::Widget& context, const std::string& email,
                            std::function<void(std::optional<bool>)> done, AuthService& auth) {
  Navigator::of(context).push(std::make_unique<ForgotPasswordPage>(email, auth),
                              resultOf<bool>(std::move(done)));
}

}  // namespace melliwax
