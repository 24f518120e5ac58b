#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

#include "pages/auth_form_page.h"
#include "widgets/auth_text_field.h"

namespace melliwax {

// Sign-in by password, or by a code mailed to the address (which also makes the account on
// first use). Pops with true once signed in; going back pops it with no result.
class LoginPage : public AuthFormPage {
 public:
  enum class Mode { password, code };

  explicit LoginPage(AuthService& auth = AuthService::instance());

  Mode mode() const { return mode_; }
  bool codeSent() const { return codeSent_; }

  // The shown parts, for keyboard focus and tests.
  AuthTextField& emailField() { return email_; }
  AuthTextField& passwordField() { return password_; }
  AuthTextField& codeField() { return code_; }
  const Gtk::Label& codeHint() const { return codeHint_; }
  Gtk::Button& resendButton() { return resend_; }
  const Gtk::Label& firstSignInHint() const { return firstSignInHint_; }
  Gtk::Button& modeButton() { return modeButton_; }
  Gtk::Button& forgotButton() { return forgot_; }
  Gtk::Button& signUpButton() { return signUp_; }

  // What the mode button does.
  void toggleMode();

 protected:
  // Signs in by password; in code mode verifies the code when it was sent to the address as
  // typed now, and otherwise sends one.
  void submit() override;

 private:
  void buildBody();
  void showTexts();
  void showState();
  void showCodeHint();
  void signIn();
  void sendCode();
  void verifyCode();
  void openForgotPassword();
  void openRegister();

  Mode mode_ = Mode::password;
  bool codeSent_ = false;
  std::optional<std::string> sentTo_;
  bool passwordHidden_ = true;

  AuthTextField email_;
  Gtk::Label codeHint_;
  AuthTextField password_;
  AuthTextField code_;
  Gtk::Button resend_;
  Gtk::Label firstSignInHint_;
  Gtk::Button modeButton_;
  Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button forgot_;
  Gtk::Button signUp_;
};

// Opens the sign-in page over the page that holds `context`; `done` gets true when the user
// ended up signed in, none when the page was left.
void showLoginPage(Gtk::Widget& context, std::function<void(std::optional<bool>)> done,
                   AuthService& auth = AuthService::instance());

}  // namespace melliwax
