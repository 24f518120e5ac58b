#include "services/tray_title.h"

#include "registry/plugin_registry.h"

namespace melliwax {

void setTrayTitle(const std::string& title) {
  try {
    plugins::PluginRegistry::instance().tray().setTitle(title);
  } catch (const plugins::TrayUnavailable&) {
    // Without a tray the application runs with its window only.
  }
}

}  // namespace melliwax
