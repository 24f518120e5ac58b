#include "main.h"

#include <gtkmm.h>

#include <memory>

#include "engine/app_view.h"
#include "my_app.h"
#include "pages/first_harvest_prompt.h"
#include "pages/login_page.h"
#include "registry/plugin_registry.h"
#include "services/active_focus_store.h"
#include "services/analytics_service.h"
#include "services/app_database.h"
#include "services/app_version_service.h"
#include "services/auth_service.h"
#include "services/daily_settings_store.h"
#include "services/garden_repository.h"
#include "services/launch_at_login.h"
#include "services/locale_store.h"
#include "services/notification_service.h"
#include "services/onboarding_store.h"
#include "services/sync_service.h"
#include "services/theme_store.h"
#include "services/timer_settings_store.h"
#include "services/user_store.h"
#include "startup_error_window.h"
#include "startup_sequence.h"
#include "theme/font_loader.h"
#include "theme/system_appearance.h"
#include "tray_setup.h"
#include "utils/app_file_log.h"
#include "utils/app_paths.h"
#include "utils/error_text.h"
#include "utils/uncaught_errors.h"

namespace melliwax {

namespace {

std::vector<std::string>& entryArgumentsStorage() {
  static std::vector<std::string> arguments;
  return arguments;
}

void prepareWindow() {
  auto& windowManager = plugins::PluginRegistry::instance().windowManager();
  windowManager.waitUntilReadyToShow([&windowManager] {
    windowManager.setPreventClose(true);
    windowManager.show();
    windowManager.focus();
  });
}

void mountRoot(MwAppView* view) {
  auto* root = Gtk::make_managed<MyApp>(resumableFocusSession());
  mw_app_view_mount_root(view, GTK_WIDGET(root->gobj()));
  // The root lives as long as the process, and with it the navigator the prompt opens over.
  installFirstHarvestPrompt(
      root->navigator(),
      FirstHarvestPromptServices::shared([](Gtk::Widget& context, std::function<void()> done) {
        showLoginPage(context, [done](std::optional<bool>) { done(); });
      }));
}

std::optional<ActiveFocusSession>& resumableFocusSessionStorage() {
  static std::optional<ActiveFocusSession> session;
  return session;
}

std::unique_ptr<StartupSequence>& startupSequence() {
  static std::unique_ptr<StartupSequence> sequence;
  return sequence;
}

}  // namespace

const std::vector<std::string>& entryArguments() { return entryArgumentsStorage(); }

const std::optional<ActiveFocusSession>& resumableFocusSession() { return resumableFocusSessionStorage(); }

void appMain(MwAppView* view, std::vector<std::string> arguments) {
  entryArgumentsStorage() = std::move(arguments);
  auto& sequence = startupSequence();
  sequence = std::make_unique<StartupSequence>();
  auto& registry = plugins::PluginRegistry::instance();

  sequence->add("UI toolkit", [] {
    Gtk::Main::init_gtkmm_internals();
    installUncaughtErrorHandler();
  });
  sequence->add("file log", [] { initAppFileLog(); });
  // A missing font directory is logged and the system fonts stand in; start-up goes on.
  sequence->add("fonts", [] { loadAppFonts(); });
  sequence->add("analytics", [] { AnalyticsService::instance().init(); });
  sequence->add("account service", [] { AuthService::instance().initialize(); });
  sequence->add("window manager", [&registry] { registry.windowManager().ensureInitialized(); });
  sequence->add("launch at login", [] { LaunchAtLogin::instance().setup("melliwax", executablePath()); });
  sequence->add("window preparation", [] { prepareWindow(); });
  sequence->add("user identity", [] { UserStore::instance().load(); });
  // The first use of the database: the sync service opens it.
  sequence->add("sync service", [] { SyncService::instance().init(); });
  // Before anything is written under it: the id that owns the history survives lost preferences.
  sequence->add("device id", [] { UserStore::instance().settleDeviceId(AppDatabase::instance().db()); });
  // A first start has its default garden before the first frame; a later one merges duplicates.
  // A signed-in device that syncs waits for the account's own default garden instead.
  sequence->add("default garden", [] {
    if (!SyncService::instance().deferDefaultGardenSeeding())
      GardenRepository::instance().flowerDefaultsIfEmpty();
  });
  sequence->add("default settings", [] { TimerSettingsStore::instance().ensureDefaults(); });
  sequence->addAsync("theme", [](StartupSequence::Done done) {
    ThemeStore::instance().load();
    SystemAppearance::instance().start([done] { done(nullptr); });
  });
  sequence->add("language", [] { LocaleStore::instance().load(); });
  sequence->add("daily settings", [] { DailySettingsStore::instance().load(); });
  sequence->add("onboarding", [] { OnboardingStore::instance().load(); });
  sequence->add("saved focus interval",
                [] { resumableFocusSessionStorage() = ActiveFocusStore::instance().reconcile(); });
  sequence->add("notifications", [] { NotificationService::instance().initialize(); });
  sequence->add("tray", [] { initTray(LocaleStore::instance().locale().value()); });
  // Started and not awaited: its outcome reaches the sidebar's version footer.
  sequence->add("version check", [] { AppVersionService::instance().checkForUpdates(); });

  sequence->run([view] { mountRoot(view); },
                [](const std::string& step, std::exception_ptr error) {
                  appFileLogger().error("Start-up failed at step \"" + step + "\"", errorText(error));
                  // The stored language lives in the database, which may be what failed: until it
                  // has been read, the system language is the one in effect.
                  const AppLanguage language = effectiveLanguage(LocaleStore::instance().locale().value());
                  showStartupErrorWindow(
                      startupErrorMessage(classifyStartupFailure(error), startupLogFile(), language));
                });
}

}  // namespace melliwax
