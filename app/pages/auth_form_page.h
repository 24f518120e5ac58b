#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "services/auth_service.h"
#include "widgets/auth_error_banner.h"
#include "widgets/auth_page_scaffold.h"
#include "widgets/auth_submit_button.h"
#include "widgets/auth_text_field.h"
#include "widgets/keyboard_return.h"

namespace melliwax {

// What the sign-in, sign-up and reset pages share: the scaffold, the banner, the submit button,
// the busy flag and the one pattern every request follows (ignored while busy, refused with the
// unreachable-service text when there is no backend client, failures shown in the banner,
// nothing touched once the page has closed).
class AuthFormPage : public Gtk::Box {
 public:
  ~AuthFormPage() override;

  bool busy() const { return busy_; }
  AuthPageScaffold& scaffold() { return scaffold_; }
  AuthErrorBanner& banner() { return banner_; }
  AuthSubmitButton& submitButton() { return submit_; }

 protected:
  explicit AuthFormPage(AuthService& auth);

  // Sets busy after a passed validation; false (and the banner says why) when there is no
  // backend client to ask, and the request must not go on.
  bool startRequest();
  // The completion of one awaited step: a failure shows in the banner and ends the request; a
  // success goes to `then`. Neither runs once the page has closed.
  template <typename T, typename Then>
  AuthService::Done<T> whileOpen(Then then) {
    return [this, alive = alive_, then = std::move(then)](backend::Outcome<T> outcome) {
      if (!*alive) return;
      if (!outcome.ok()) {
        fail(outcome.error());
        return;
      }
      if constexpr (std::is_void_v<T>) {
        then();
      } else {
        then(outcome.value());
      }
    };
  }
  void finishRequest() { setBusy(false); }
  // Closes the page with a result; an empty one means it was left without one.
  void close(std::any result = {});
  // A short message at the bottom of the window; it stays when the page closes.
  void showMessage(const std::string& text);
  // The code step of the pages that sign in or reset by a mailed code: `send` mails one to the
  // trimmed address in `email`. Once it went out, `sent` gets the address, the request ends, the
  // page says where the code went and `code` takes the focus.
  void requestCode(AuthTextField& email, AuthTextField& code,
                   void (AuthService::*send)(const std::string&, AuthService::Done<void>),
                   std::function<void(const std::string&)> sent);

  // What the submit button does.
  virtual void submit() = 0;
  // False once the page has closed; for completions that do not go through whileOpen.
  std::shared_ptr<const bool> aliveToken() const { return alive_; }
  bool on_key_press_event(GdkEventKey* event) override;
  // The field that takes the keyboard when the page comes in, ahead of the Back button; after
  // that Tab goes round in the usual order.
  void setFirstField(AuthTextField& field) { firstField_ = &field; }
  bool on_focus(Gtk::DirectionType direction) override;
  void on_set_focus_child(Gtk::Widget* child) override;

  AuthService& auth_;

 private:
  void setBusy(bool busy);
  void fail(std::exception_ptr error);

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool busy_ = false;
  bool closing_ = false;
  AuthTextField* firstField_ = nullptr;
  bool focusEntered_ = false;
  KeyboardReturn focusBeforeBusy_;
  AuthPageScaffold scaffold_;
  AuthErrorBanner banner_;
  AuthSubmitButton submit_;
};

// The small borderless text buttons under a form ("Resend code", "Forgot password?", …).
void makeAuthLinkButton(Gtk::Button& button);
// A button's text and its accessible name.
void setAuthButtonText(Gtk::Button& button, const std::string& text);
// The line under the address that says where a code went.
void makeAuthCodeHint(Gtk::Label& hint);

}  // namespace melliwax
