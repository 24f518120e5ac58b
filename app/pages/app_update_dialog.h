#pragma once

#include <gtkmm/widget.h>

#include <functional>

#include "services/app_version_service.h"

namespace melliwax {

class PreferencesStore;

// The version the user answered "Later" for; the dialog does not come back for it.
inline constexpr char kAppUpdateLaterVersion[] = "app_update_later_version";

// The dialog that offers a newer published version: "Update" opens its download page, "Later"
// keeps quiet about that version from then on. Escape or a click beside it only closes it.
void showAppUpdateDialog(Gtk::Widget& context, const AppVersionStatus& status, PreferencesStore& preferences);

// Whether the dialog is due for `status`: a newer version with a download page that the user
// has not put off.
bool appUpdateDialogDue(const AppVersionStatus& status, const PreferencesStore& preferences);

// Shows the dialog over `context` once per run, when the check finds a version that is due.
class AppUpdateNotice {
 public:
  AppUpdateNotice(Gtk::Widget& context, Observable<AppVersionStatus>& status, PreferencesStore& preferences);

 private:
  void consider(const AppVersionStatus& status);

  Gtk::Widget& context_;
  PreferencesStore& preferences_;
  bool shown_ = false;
  ConnectionSet connections_;
};

}  // namespace melliwax
