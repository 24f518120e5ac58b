#include "deep_links_plugin.h"

namespace {

using melliwax::plugins::PluginRegistrar;

// The application registers no link scheme, so no link ever arrives; the facility exists so
// that the app logic can ask without knowing that.
class NoDeepLinks final : public melliwax::plugins::DeepLinks {
 public:
  std::optional<std::string> initialLink() const override { return std::nullopt; }
};

}  // namespace

void deep_links_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setDeepLinks(std::make_unique<NoDeepLinks>());
}
