/*
 * Brings the application's window to the user through a window manager obtained from a provider.
 */
#include "services/window_service.h"

#include "registry/plugin_registry.h"

namespace melliwax {

WindowService& WindowService::instance() {
  static WindowService service(
      []() -> plugins::WindowManager& { return plugins::PluginRegistry::instance().windowManager(); });
  return service;
}

WindowService::WindowService(WindowManagerProvider windowManager)
    : windowManager_(std::move(windowManager)) {}

void WindowService::showAndActivate() {
  // Fetched once and used for all the steps, so one call never mixes two window managers.
  plugins::WindowManager& window = windowManager_();
  if (window.isMinimized()) window.restore();
  window.show();
  window.focus();
}

}  // namespace melliwax
