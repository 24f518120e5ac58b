#include "utils/external_link.h"

#include <glib.h>

#include <exception>

#include "registry/plugin_registry.h"

namespace melliwax {

namespace {

// Only web addresses: the address may come from outside (an update manifest), and other
// schemes would hand it to whatever handler the desktop has for them.
bool isWebAddress(const std::string& url) {
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
  const char* scheme = g_uri_peek_scheme(url.c_str());
  if (scheme == nullptr) return false;
  const std::string lower = scheme;
  return lower == "http" || lower == "https";
}

bool launch(const std::string& url) {
  try {
    return plugins::PluginRegistry::instance().urlLauncher().launch(url);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool openExternalUrl(const std::string& url) { return isWebAddress(url) && launch(url); }

}  // namespace melliwax
