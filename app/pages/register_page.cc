/*
 * Builds the sign-up form on top of AuthFormPage, checks the four fields and sends the request.
 * Focus moves from name to email, password and confirmation, where the done action submits. The
 * result of the request, or the sign-in link, closes the page with a bool.
 */
#include "pages/register_page.h"

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "utils/trimmed.h"

namespace melliwax {

RegisterPage::RegisterPage(AuthService& auth)
    : AuthFormPage(auth),
      name_(AppIcons::badge, Gtk::INPUT_PURPOSE_NAME),
      email_(AppIcons::emailOutlined, Gtk::INPUT_PURPOSE_EMAIL),
      password_(AppIcons::lockOutline),
      confirmation_(AppIcons::lockOutline) {
  buildBody();
  showTexts();
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &RegisterPage::showTexts));
  setFirstField(name_);
}

// Packing order is the order on screen: fields, banner, submit button, sign-in link, legal notice.
void RegisterPage::buildBody() {
  Gtk::Box& body = scaffold().body();
  name_.setNextField(&email_);
  email_.setNextField(&password_);
  password_.setNextField(&confirmation_);
  password_.setVisibilityAction([this] { togglePasswordHidden(); });
  confirmation_.setInputAction(AuthTextField::InputAction::done);
  confirmation_.setSubmitAction([this] { submit(); });
  for (AuthTextField* field : {&password_, &confirmation_}) field->setHidden(passwordHidden_);
  for (AuthTextField* field : {&name_, &email_, &password_, &confirmation_})
    body.pack_start(*field, false, false);

  body.pack_start(banner(), false, false);
  body.pack_start(submitButton(), false, false);

  makeAuthLinkButton(signIn_);
  signIn_.signal_clicked().connect([this] {
    // The link does nothing during a request, so the page is not closed under a running sign-up.
    if (!busy()) close(false);
  });
  body.pack_start(signIn_, false, false);
  body.pack_start(legal_, false, false);
  body.show_all();
}

void RegisterPage::showTexts() {
  scaffold().setTitle(tr("Create Account", "创建账号"));
  scaffold().setSubtitle(
      tr("Create an account to sync your hive everywhere", "创建账号，把蜂巢数据同步到所有设备"));
  name_.setLabel(tr("Display Name", "显示名称"));
  email_.setLabel(tr("Email", "邮箱"));
  password_.setLabel(tr("Password", "密码"));
  confirmation_.setLabel(tr("Confirm Password", "确认密码"));
  submitButton().setLabel(tr("Sign Up", "注册"));
  setAuthButtonText(signIn_, tr("Already have an account? Sign in", "已有账号？立即登录"));
}

// One flag drives both password fields, so they are always hidden or shown together.
void RegisterPage::togglePasswordHidden() {
  passwordHidden_ = !passwordHidden_;
  for (AuthTextField* field : {&password_, &confirmation_}) field->setHidden(passwordHidden_);
}

void RegisterPage::submit() {
  if (busy()) return;
  // All four errors are set before any is tested, so the user sees every wrong field at once, not
  // just the first.
  name_.setError(displayNameError(name_.text()));
  email_.setError(emailError(email_.text()));
  password_.setError(newPasswordError(password_.text()));
  confirmation_.setError(confirmationError(password_.text(), confirmation_.text()));
  for (AuthTextField* field : {&name_, &email_, &password_, &confirmation_}) {
    if (field->error()) return;
  }
  if (!startRequest()) return;
  // Name and email are sent trimmed, but the password goes exactly as typed, the same text that
  // was checked above.
  auth_.signUp(
      trimmed(name_.text()), trimmed(email_.text()), password_.text(), whileOpen<bool>([this](bool signedIn) {
        if (!signedIn) {
          showMessage(
              tr("Registered. Please confirm your email, then sign in.", "注册成功，请到邮箱完成确认后登录"));
        }
        close(signedIn);
      }));
}

}  // namespace melliwax
