/*
 * Edits the account's display name: the field starts with the current name, submit() checks and
 * sends it, and a successful save closes the page with true. The scaffold, banner, button and busy
 * state come from AuthFormPage.
 */
#include "pages/edit_profile_page.h"

#include "l10n/app_localizations.h"
#include "pages/auth_validation.h"
#include "utils/trimmed.h"
#include "widgets/navigator.h"

namespace melliwax {

EditProfilePage::EditProfilePage(AuthService& auth)
    : AuthFormPage(auth), name_(AppIcons::badge, Gtk::INPUT_PURPOSE_NAME) {
  name_.setText(auth.displayName().value_or(""));
  name_.setInputAction(AuthTextField::InputAction::done);
  name_.setSubmitAction([this] { submit(); });
  setFirstField(name_);
  Gtk::Box& body = scaffold().body();
  body.pack_start(name_, false, false);
  body.pack_start(banner(), false, false);
  body.pack_start(submitButton(), false, false);
  body.show_all();
  showTexts();
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &EditProfilePage::showTexts));
}

// Runs at construction and on each language change. It leaves the typed name alone, so switching
// language loses no input.
void EditProfilePage::showTexts() {
  scaffold().setTitle(tr("Edit Profile", "编辑资料"));
  scaffold().setSubtitle(tr("Update the name shown in your hive", "修改在蜂巢中展示的名称"));
  name_.setLabel(tr("Display Name", "显示名称"));
  submitButton().setLabel(tr("Save", "保存"));
}

void EditProfilePage::submit() {
  if (busy()) return;
  const std::string name = trimmed(name_.text());
  name_.setError(displayNameError(name));
  banner().setMessage(std::nullopt);
  // The field error is tested first, so startRequest() is not called for a refused name.
  if (name_.error() || !startRequest()) return;
  auth_.updateDisplayName(name, whileOpen<void>([this] {
                            showMessage(tr("Profile updated", "资料已更新"));
                            // This true is the bool that resultOf<bool> expects in
                            // showEditProfilePage().
                            close(true);
                          }));
}

void showEditProfilePage(Gtk::Widget& context, std::function<void(std::optional<bool>)> done,
                         AuthService& auth) {
  Navigator::of(context).push(std::make_unique<EditProfilePage>(auth), resultOf<bool>(std::move(done)));
}

}  // namespace melliwax
