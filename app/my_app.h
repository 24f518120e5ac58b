#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>

#include "desktop_events.h"
#include "services/active_focus_store.h"
#include "services/locale_store.h"
#include "services/theme_store.h"
#include "theme/system_appearance.h"
#include "utils/observable.h"
#include "widgets/cross_fade.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {

// The application root: applies the theme mode (light, dark or the desktop's), fading from the
// old look to the new one, and the language (the stored one or the environment's) and holds
// the onboarding gate under the window's navigator and overlay host. Ctrl+Q anywhere in the
// window quits in order; the close button and the tray work from the first frame.
class MyApp : public Gtk::Box {
 public:
  struct Services {
    ThemeStore& themes;
    LocaleStore& locales;
    SystemAppearance& appearance;
    std::function<void()> quit;
    // The home page under the navigator (the onboarding gate).
    std::function<std::unique_ptr<Gtk::Widget>(const std::optional<ActiveFocusSession>&)> home;
    // The window's close button and the tray, answered for as long as the root lives.
    std::function<std::unique_ptr<DesktopEvents>()> desktopEvents;

    static Services shared();
  };

  explicit MyApp(std::optional<ActiveFocusSession> resumable);
  MyApp(std::optional<ActiveFocusSession> resumable, Services services);

  Gtk::Widget& home() { return *home_; }
  Navigator& navigator() { return navigator_; }
  const CrossFade& themeFade() const { return fade_; }

 private:
  bool wantsDark() const;
  void applyTheme();
  void switchTheme();
  void applyLanguage();
  void attachToWindow();
  bool onKeyPress(GdkEventKey* event);

  Services services_;
  std::unique_ptr<DesktopEvents> desktopEvents_;
  std::unique_ptr<Gtk::Widget> home_;
  Navigator navigator_;
  OverlayHost host_;
  CrossFade fade_{host_};
  Gtk::Window* window_ = nullptr;
  ConnectionSet windowConnections_;
  ConnectionSet connections_;
};

}  // namespace melliwax
