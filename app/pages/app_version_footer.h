#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "services/app_version_service.h"

namespace melliwax {

// The foot of the sidebar: the running version and, when a newer one is published, a rocket
// button that opens its download page. Takes no space until the version is known.
class AppVersionFooter : public Gtk::Box {
 public:
  explicit AppVersionFooter(Observable<AppVersionStatus>& status);

  const Gtk::Label& versionLabel() const { return version_; }
  Gtk::Button& updateButton() { return update_; }

 private:
  void show(const AppVersionStatus& status);

  AppVersionStatus status_;
  Gtk::Label version_;
  Gtk::Button update_;
  ConnectionSet connections_;
};

}  // namespace melliwax
