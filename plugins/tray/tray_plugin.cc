#include "tray_plugin.h"

namespace {

using melliwax::plugins::PluginRegistrar;
using melliwax::plugins::TrayUnavailable;

// Placeholder until the tray icon lands (issue #7): every call reports that this desktop
// has no tray, which the app already handles by running with its window only.
class AbsentTray final : public melliwax::plugins::Tray {
 public:
  void setIcon(const std::string&) override { unavailable(); }
  void setToolTip(const std::string&) override { unavailable(); }
  void setContextMenu(const std::vector<melliwax::plugins::TrayMenuItem>&) override { unavailable(); }
  void destroy() override {}

 private:
  [[noreturn]] static void unavailable() { throw TrayUnavailable("the system tray is not implemented yet"); }
};

}  // namespace

void tray_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setTray(std::make_unique<AbsentTray>());
}
