#pragma once

#include <functional>
#include <vector>

#include "registry/plugin_registry.h"
#include "services/analytics_service.h"
#include "services/locale_store.h"
#include "utils/app_file_log.h"

namespace melliwax {

// The tray menu: "show", a separator, "quit"; Chinese texts only for a stored Chinese choice
// (following the system language gives English).
std::vector<plugins::TrayMenuItem> trayMenu(LocaleStore::Choice language);

// Sets the tray's icon, tooltip and menu in the given language. On a desktop without a tray
// (or without a tray plug-in) this logs a warning and returns normally; other errors reach
// the caller.
void initTray(LocaleStore::Choice language,
              plugins::PluginRegistry& registry = plugins::PluginRegistry::instance(),
              AppFileLogger& log = appFileLogger());

// The orderly quit, each step after the one before has finished: upload the buffered usage
// events, remove the tray icon, switch close prevention off, destroy the window, end the
// process with status 0. An error stops the quit at its step.
void quitApp(AnalyticsService& analytics = AnalyticsService::instance(),
             plugins::PluginRegistry& registry = plugins::PluginRegistry::instance(),
             std::function<void(int)> exitProcess = {});

}  // namespace melliwax
