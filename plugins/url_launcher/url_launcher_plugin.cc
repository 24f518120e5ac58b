/*
 * Opens URIs through GIO with the desktop's default handler, printing GLib's error message when
 * that fails; registration hands the registry a new launcher as a unique_ptr.
 */
#include "url_launcher_plugin.h"

#include <cstdio>

namespace {

using melliwax::plugins::PluginRegistrar;

class GioUrlLauncher final : public melliwax::plugins::UrlLauncher {
 public:
  bool launch(const std::string& uri) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
    g_printerr("Could not open %s: %s\n", uri.c_str(), error->message);
    g_error_free(error);
    return false;
  }
};

}  // namespace

void url_launcher_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setUrlLauncher(std::make_unique<GioUrlLauncher>());
}
