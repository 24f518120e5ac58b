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

// Resets the password with a recovery code mailed to the address: first the address, then the
// code and the new password twice. Pops with true once the password is changed (which leaves
// the user signed in), with no result when left.
class ForgotPasswordPage : public AuthFormPage {
 public:
  explicit ForgotPasswordPage(const std::string& email, AuthService& auth = AuthService::instance());

  bool codeSent() const { return codeSent_; }

  // The shown parts, for keyboard focus and tests.
  AuthTextField& emailField() { return email_; }
  const Gtk::Label& codeHint() const { return codeHint_; }
  AuthTextField& codeField() { return code_; }
  AuthTextField& passwordField() { return password_; }
  AuthTextField& confirmationField() { return confirmation_; }
  Gtk::Button& resendButton() { return resend_; }

 protected:
  // Sends the code until one was sent; then resets the password.
  void submit() override;

 private:
  void buildBody();
  void showTexts();
  void showState();
  void sendCode();
  void resetPassword();
  void updatePassword(const std::string& password);

  bool codeSent_ = false;
  bool passwordHidden_ = true;
  // The address whose recovery code signed the user in already: a failed password update is
  // retried without a new code.
  std::optional<std::string> verifiedEmail_;

  AuthTextField email_;
  Gtk::Label codeHint_;
  AuthTextField code_;
  AuthTextField password_;
  AuthTextField confirmation_;
  Gtk::Button resend_;
};

// Opens the reset page with the address filled in over the page that holds `context`; `done`
// gets true after a reset, none when the page was left.
void showForgotPasswordPage(Gtk::Widget& context, const std::string& email,
                            std::function<void(std::optional<bool>)> done,
                            AuthService& auth = AuthService::instance());

}  // namespace melliwax
