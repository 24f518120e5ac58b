#include "main.h"

#include <gtkmm.h>

#include <memory>

#include "engine/app_view.h"
#include "my_app.h"
#include "registry/plugin_registry.h"
#include "services/app_database.h"
#include "services/timer_settings_store.h"
#include "services/user_store.h"
#include "startup_error_window.h"
#include "startup_sequence.h"
#include "utils/app_file_log.h"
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
  auto& windowManager = plugins::PluginRegistry::instance().windowManager();
  // Until the navigation shell takes over the window events (issue #7), a close request
  // from the title bar ends the program.
  windowManager.signalClose().connect([&windowManager] { windowManager.destroy(); });
  auto* root = Gtk::make_managed<MyApp>();
  mw_app_view_mount_root(view, GTK_WIDGET(root->gobj()));
}

std::unique_ptr<StartupSequence>& startupSequence() {
  static std::unique_ptr<StartupSequence> sequence;
  return sequence;
}

}  // namespace

const std::vector<std::string>& entryArguments() { return entryArgumentsStorage(); }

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
  sequence->add("window manager", [&registry] { registry.windowManager().ensureInitialized(); });
  sequence->add("window preparation", [] { prepareWindow(); });
  sequence->add("user identity", [] { UserStore::instance().load(); });
  // Opened here until the sync service takes this step over (it opens the database itself).
  sequence->add("database", [] { AppDatabase::instance().database(); });
  sequence->add("default settings", [] { TimerSettingsStore::instance().ensureDefaults(); });

  sequence->run([view] { mountRoot(view); },
                [](const std::string& step, std::exception_ptr error) {
                  const std::string text = errorText(error);
                  appFileLogger().error("Start-up failed at step \"" + step + "\"", text);
                  showStartupErrorWindow(step, text);
                });
}

}  // namespace melliwax
