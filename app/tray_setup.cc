#include "tray_setup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "utils/app_paths.h"
#include "utils/error_text.h"

namespace melliwax {

namespace {

// The platform has no tray when no plug-in provides one or no tray host is running.
bool trayMissing(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const plugins::TrayUnavailable&) {
    return true;
  } catch (const plugins::FacilityMissing&) {
    return true;
  } catch (...) {
    return false;
  }
}

void setUpTray(plugins::Tray& tray, LocaleStore::Choice language) {
  tray.setIcon(assetPath("icons/tray_icon.png").string());
  try {
    tray.setToolTip("melliwax");
  } catch (const plugins::TrayUnavailable&) {
    // A tray that shows no tooltips still shows the icon and the menu.
  }
  tray.setContextMenu(trayMenu(language));
}

void exitWithLogsWritten(int status) {
  appFileLogger().flush();
  std::cout.flush();
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace

std::vector<plugins::TrayMenuItem> trayMenu(LocaleStore::Choice language) {
  const bool chinese = language == AppLanguage::chinese;
  return {{"show", chinese ? "显示主界面" : "Show Window", false},
          {"", "", true},
          {"quit", chinese ? "退出" : "Quit", false}};
}

void initTray(LocaleStore::Choice language, plugins::PluginRegistry& registry, AppFileLogger& log) {
  try {
    setUpTray(registry.tray(), language);
  } catch (...) {
    const auto error = std::current_exception();
    if (!trayMissing(error)) throw;
    log.warning("系统托盘不可用，已跳过初始化：" + errorText(error));
  }
}

void quitApp(AnalyticsService& analytics, plugins::PluginRegistry& registry,
             std::function<void(int)> exitProcess) {
  if (!exitProcess) exitProcess = exitWithLogsWritten;
  analytics.flush([&registry, exitProcess = std::move(exitProcess)] {
    try {
      registry.tray().destroy();
    } catch (const plugins::FacilityMissing&) {
      // No tray plug-in: there is no icon to remove.
    }
    auto& window = registry.windowManager();
    window.setPreventClose(false);
    window.destroy();
    exitProcess(0);
  });
}

}  // namespace melliwax
