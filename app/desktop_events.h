#pragma once

#include <functional>
#include <string>

#include "registry/plugin_registry.h"
#include "services/locale_store.h"
#include "services/window_service.h"
#include "utils/observable.h"

namespace melliwax {

// The application's answer to the window's close button and to the tray icon and menu. It
// lives as long as the application root, so they work from the first frame on, whatever the
// window shows (onboarding included), and it relabels the tray menu when the language changes.
//
// Closing hides the window while a tray host shows the icon ("Show Window" brings it back).
// Without a tray host a hidden window could never come back, so closing minimises it instead:
// a running interval keeps running and the window stays in the dock or task bar.
class DesktopEvents {
 public:
  struct Services {
    LocaleStore& locales;
    WindowService& windowService;
    // Either facility may be missing (no tray plug-in on this platform).
    std::function<plugins::WindowManager*()> windowManager;
    std::function<plugins::Tray*()> tray;
    std::function<void(LocaleStore::Choice)> initTray;
    std::function<void()> quit;

    static Services shared();
  };

  explicit DesktopEvents(Services services);
  DesktopEvents(const DesktopEvents&) = delete;
  DesktopEvents& operator=(const DesktopEvents&) = delete;

  bool hideAfterLeavingFullScreen() const { return hideAfterLeavingFullScreen_; }

 private:
  void onWindowClose();
  void onWindowLeaveFullScreen();
  void putAway(plugins::WindowManager& window);
  void onTrayMenuItemClicked(const std::string& key);

  Services services_;
  bool hideAfterLeavingFullScreen_ = false;
  ConnectionSet connections_;
};

}  // namespace melliwax
