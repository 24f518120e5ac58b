/*
 * Decides whether a newer version should be offered and puts the offer on screen. AppUpdateNotice
 * passes the status it finds at construction, and later changes to it, through appUpdateDialogDue;
 * the first one that passes opens the dialog. The answer comes back as a std::any: "Later" stores
 * the version in the preferences, where the same check reads it next time, and "Update" opens the
 * link.
 */
#include "pages/app_update_dialog.h"

#include <any>

#include "l10n/app_localizations.h"
#include "services/preferences_store.h"
#include "widgets/modal_dialog.h"
#include "widgets/open_link.h"

namespace melliwax {

namespace {

enum class UpdateAnswer { later, update };

// Replaces the first occurrence only; text without the field comes back unchanged.
std::string replaced(std::string text, const std::string& field, const std::string& value) {
  if (auto at = text.find(field); at != std::string::npos) text.replace(at, field.size(), value);
  return text;
}

}  // namespace

// With "1.4.0" stored as put off, a status offering 1.4.0 is not due, while 1.5.0 is due again.
bool appUpdateDialogDue(const AppVersionStatus& status, const PreferencesStore& preferences) {
  return status.updateAvailable && status.updateUrl && status.latestVersion &&
         preferences.getString(kAppUpdateLaterVersion) != status.latestVersion;
}

void showAppUpdateDialog(Gtk::Widget& context, const AppVersionStatus& status,
                         PreferencesStore& preferences) {
  AlertDialogSpec spec;
  spec.title = tr("A new version is available", "有新版本可用");
  std::string message = tr("melliwax {latest} is ready to download. You are using version {current}.",
                           "melliwax {latest} 已发布，可前往下载。当前版本为 {current}。");
  message = replaced(replaced(message, "{latest}", status.latestVersion.value_or("")), "{current}",
                     status.currentVersion);
  spec.message = message;
  spec.actions = {{tr("Later", "稍后"), UpdateAnswer::later, DialogActionStyle::text},
                  {tr("Update", "前往更新"), UpdateAnswer::update, DialogActionStyle::filled}};
  // The version and link are copied, so the answer does not depend on `status`. `context` and
  // `preferences` are held by reference and must still exist when it arrives.
  showAlertDialog(context, std::move(spec),
                  [&context, &preferences, version = status.latestVersion.value_or(""),
                   url = status.updateUrl.value_or("")](std::any result) {
                    // The pointer form of any_cast gives null for an empty result instead of
                    // throwing, so a dismissed dialog stores nothing.
                    const auto* answer = std::any_cast<UpdateAnswer>(&result);
                    if (answer == nullptr) return;
                    if (*answer == UpdateAnswer::later) {
                      preferences.setString(kAppUpdateLaterVersion, version);
                    } else {
                      openLink(context, url);
                    }
                  });
}

AppUpdateNotice::AppUpdateNotice(Gtk::Widget& context, Observable<AppVersionStatus>& status,
                                 PreferencesStore& preferences)
    : context_(context), preferences_(preferences) {
  connections_ +=
      status.signalChanged().connect([this](const AppVersionStatus& changed) { consider(changed); });
  // A status set before this object connected sends no signal here, so the present value is looked
  // at once.
  consider(status.value());
}

void AppUpdateNotice::consider(const AppVersionStatus& status) {
  if (shown_ || !appUpdateDialogDue(status, preferences_)) return;
  // Set before the dialog opens, so a status change while it is up cannot stack a second one.
  shown_ = true;
  showAppUpdateDialog(context_, status, preferences_);
}

}  // namespace melliwax
