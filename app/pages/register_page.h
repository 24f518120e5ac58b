#pragma once

#include <gtkmm/button.h>

#include "pages/auth_form_page.h"
#include "widgets/auth_legal_notice.h"
#include "widgets/auth_text_field.h"

namespace melliwax {

// Sign-up with a display name, an address and a password. Pops with true when signed in, with
// false when the address must be confirmed first or the user chose to sign in instead, and
// with no result when left.
class RegisterPage : public AuthFormPage {
 public:
  explicit RegisterPage(AuthService& auth = AuthService::instance());

  // The shown parts, for keyboard focus and tests.
  AuthTextField& nameField() { return name_; }
  AuthTextField& emailField() { return email_; }
  AuthTextField& passwordField() { return password_; }
  AuthTextField& confirmationField() { return confirmation_; }
  Gtk::Button& signInButton() { return signIn_; }
  AuthLegalNotice& legalNotice() { return legal_; }

 protected:
  void submit() override;

 private:
  void buildBody();
  void showTexts();
  void togglePasswordHidden();

  bool passwordHidden_ = true;
  AuthTextField name_;
  AuthTextField email_;
  AuthTextField password_;
  AuthTextField confirmation_;
  Gtk::Button signIn_;
  AuthLegalNotice legal_;
};

}  // namespace melliwax
