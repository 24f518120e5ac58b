#include "pages/auth_form_page.h"

#include <gdk/gdkkeysyms.h>

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {

AuthFormPage::AuthFormPage(AuthService& auth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      auth_(auth),
      scaffold_([this] { close(); }),
      submit_([this] { submit(); }) {
  pack_start(scaffold_, Gtk::PACK_EXPAND_WIDGET);
}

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
  if (busy && !busy_) focusBeforeBusy_ = KeyboardReturn(keyboardFocus(*this));
  busy_ = busy;
  submit_.setBusy(busy);
  scaffold_.body().set_sensitive(!busy);
  if (!busy) focusBeforeBusy_.restore();
}

void AuthFormPage::close(std::any result) {
  if (closing_) return;
  closing_ = true;
  Navigator::of(*this).pop(std::move(result));
}

void AuthFormPage::showMessage(const std::string& text) { showSnackbar(*this, SnackbarSpec{.text = text}); }

bool AuthFormPage::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  close();
  return true;
}

}  // namespace melliwax
