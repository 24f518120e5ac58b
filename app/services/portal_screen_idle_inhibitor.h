#pragma once

#include <gio/gio.h>

#include <string>

#include "services/screen_idle_inhibitor.h"
#include "utils/app_file_log.h"

namespace melliwax {

// Screen-idle inhibition through the desktop portal (org.freedesktop.portal.Inhibit on the
// session bus). When no portal answers, the GTK application's own idle inhibition is used.
// Calls are asynchronous: switching on and off again before the portal has answered withdraws
// the request as soon as its handle arrives. A desktop that refuses both is no fault of the
// program: the screen may dim, the interval goes on, and the log says so once per run (with what
// the user can do); after a refusal nothing is tried again until inhibition is switched off and on.
class PortalScreenIdleInhibitor final : public ScreenIdleInhibitor {
 public:
  // `bus` is the connection to ask the portal on; null means the session bus.
  explicit PortalScreenIdleInhibitor(AppFileLogger& log = appFileLogger(), GDBusConnection* bus = nullptr);
  ~PortalScreenIdleInhibitor() override;
  PortalScreenIdleInhibitor(const PortalScreenIdleInhibitor&) = delete;
  PortalScreenIdleInhibitor& operator=(const PortalScreenIdleInhibitor&) = delete;

  void setInhibited(bool inhibited) override;

 private:
  void inhibitReplied(GVariant* reply, const GError* error);
  void reconcile();
  void requestFromPortal();
  // Falls back on the GTK application's inhibition; false when that is refused too.
  bool inhibitWithGtk();
  void refused(const std::string& reason);
  void withdraw();
  GDBusConnection* bus();

  AppFileLogger& log_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  bool wanted_ = false;
  bool pending_ = false;
  bool failed_ = false;  // portal and GTK both refused the current request
  bool refusalLogged_ = false;
  std::string requestHandle_;  // the portal's request object while it inhibits
  unsigned gtkCookie_ = 0;     // the GTK inhibition while it is used instead
};

}  // namespace melliwax
