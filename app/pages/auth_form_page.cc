/*
 * Runs the request cycle shared by the account forms: startRequest() locks the form, whileOpen()
 * wraps the completion, and finishRequest() or fail() unlocks it. setBusy() is the one place that
 * changes the lock, and it also saves and restores the keyboard focus. The page leaves through
 * close(), and alive_ tells completions that arrive later to do nothing.
 */
#include "pages/auth_form_page.h"

#include <gdk/gdkkeysyms.h>

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "utils/trimmed.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/widget_tree.h"

namespace melliwax {

AuthFormPage::AuthFormPage(AuthService& auth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      auth_(auth),
      scaffold_([this] { close(); }),
      submit_([this] { submit(); }) {
  pack_start(scaffold_, Gtk::PACK_EXPAND_WIDGET);
}

// Completions hold their own share of this flag, so they can still read it after the page is gone.
AuthFormPage::~AuthFormPage() { *alive_ = false; }

bool AuthFormPage::startRequest() {
  setBusy(true);
  banner_.setMessage(std::nullopt);
  if (auth_.isAvailable()) return true;
  banner_.setMessage(unreachableServiceText());
  setBusy(false);
  return false;
}

void AuthFormPage::fail(std::exception_ptr error) {
  banner_.setMessage(authErrorMessage(error, AppLocalizations::active()));
  setBusy(false);
}

void AuthFormPage::setBusy(bool busy) {
  // Focus is noted only on the change to busy and before the body turns insensitive, because GTK
  // takes the focus away from an insensitive widget.
  if (busy && !busy_) focusBeforeBusy_ = KeyboardReturn(keyboardFocus(*this));
  busy_ = busy;
  submit_.setBusy(busy);
  scaffold_.body().set_sensitive(!busy);
  // Comes after the body is sensitive again; an insensitive widget could not take the focus back.
  if (!busy) focusBeforeBusy_.restore();
}

void AuthFormPage::close(std::any result) {
  // A second call, such as Escape pressed twice, would otherwise pop the page underneath as well.
  if (closing_) return;
  closing_ = true;
  Navigator::of(*this).pop(std::move(result));
}

void AuthFormPage::showMessage(const std::string& text) { showSnackbar(*this, SnackbarSpec{.text = text}); }

// `code` is captured by reference, so it must live as long as the page does.
void AuthFormPage::requestCode(AuthTextField& email, AuthTextField& code,
                               void (AuthService::*send)(const std::string&, AuthService::Done<void>),
                               std::function<void(const std::string&)> sent) {
  banner_.setMessage(std::nullopt);
  email.setError(emailError(email.text()));
  if (email.error() || !startRequest()) return;
  const std::string address = trimmed(email.text());
  (auth_.*send)(address, whileOpen<void>([this, &code, address, sent = std::move(sent)] {
                  code.setError(std::nullopt);
                  sent(address);
                  // Must come before focusInput(): until here the body is insensitive, and
                  // restoring the old focus afterwards would take it away from the code field.
                  finishRequest();
                  showMessage(codeSentText(address));
                  code.focusInput();
                }));
}

bool AuthFormPage::on_focus(Gtk::DirectionType direction) {
  // Applies until a child has held the focus once, whether by Tab or by a click.
  if (firstField_ != nullptr && !focusEntered_ && get_focus_child() == nullptr) {
    // Without selecting: a filled-in address or name stays as it is until the user edits it.
    firstField_->entry().grab_focus_without_selecting();
    return true;
  }
  return Gtk::Box::on_focus(direction);
}

void AuthFormPage::on_set_focus_child(Gtk::Widget* child) {
  if (child != nullptr) focusEntered_ = true;
  Gtk::Box::on_set_focus_child(child);
}

bool AuthFormPage::on_key_press_event(GdkEventKey* event) {
  // The focused child goes first; Escape closes the page only if nothing inside used it.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  close();
  return true;
}

void makeAuthLinkButton(Gtk::Button& button) {
  button.get_style_context()->add_class("text-button");
  button.get_style_context()->add_class("auth-link-button");
  button.set_relief(Gtk::RELIEF_NONE);
}

void setAuthButtonText(Gtk::Button& button, const std::string& text) {
  button.set_label(text);
  setAccessibleName(button, text);
}

void makeAuthCodeHint(Gtk::Label& hint) {
  hint.set_xalign(0);
  hint.set_line_wrap(true);
  // Keeps the natural width tiny, so a long address wraps within the form instead of widening it.
  hint.set_max_width_chars(1);
  hint.get_style_context()->add_class("body-small");
  hint.get_style_context()->add_class("auth-code-hint");
}

}  // namespace melliwax
