#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "l10n/app_localizations.h"
#include "pages/window_lifecycle.h"
#include "services/active_focus_store.h"
#include "services/analytics_service.h"
#include "services/user_store.h"
#include "utils/observable.h"
#include "widgets/app_navigation_shell.h"

namespace melliwax {

// The screen the user lives in after onboarding: the sidebar with the four pages and the
// selected page. It listens for language, user and lifecycle events, and it resumes an
// interrupted focus interval once, after its first frame. Until that frame only the selected
// page is built, so the window appears without waiting for the other three; they are built right
// after it, or at once when chosen before.
class AppShell : public Gtk::Box {
 public:
  struct Services {
    UserStore& users;
    AnalyticsService& analytics;
    // Re-schedules the daily reminder for the language in effect.
    std::function<void(AppLanguage)> syncDailyReminder;
    // The page of a destination (0..3), built afresh for each user.
    std::function<std::unique_ptr<Gtk::Widget>(int index)> buildPage;
    // Opens the focus page of a saved interval over the shell.
    std::function<void(Gtk::Widget& shell, const ActiveFocusSession& session)> resumeFocus;

    static Services shared();
  };

  explicit AppShell(std::optional<ActiveFocusSession> resumable, int selectedIndex = 0);
  AppShell(std::optional<ActiveFocusSession> resumable, Services services, int selectedIndex = 0);
  ~AppShell() override;

  int selectedIndex() const { return selectedIndex_; }
  AppNavigationShell& layout() { return layout_; }

 private:
  void buildPages();
  std::unique_ptr<Gtk::Widget> buildPage(int index);
  void buildMissingPages();
  void onItemTapped(int index);
  void onUserChanged();
  void onLanguageContextChanged();
  void afterFirstFrame();
  // Runs `action` from the main loop, unless the shell is gone by then.
  void later(std::function<void()> action);

  std::optional<ActiveFocusSession> resumable_;
  Services services_;
  int selectedIndex_ = 0;
  bool drawn_ = false;
  std::optional<AppLanguage> lastLanguage_;

  AppNavigationShell layout_;
  std::unique_ptr<WindowLifecycle> lifecycle_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
