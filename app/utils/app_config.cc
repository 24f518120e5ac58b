/*
 * Serves the application's settings from values fixed at build time. The addresses and the backend
 * key can be replaced through environment variables, looked up anew on each call; the passphrase,
 * version and application id come from the build alone.
 */
#include "utils/app_config.h"

#include <cstdlib>

#include "build_config.h"

namespace melliwax {

namespace {

std::string value(const char* environmentName, const char* built) {
  // A variable that is set but empty still counts as an override and gives an empty string, not
  // the built-in value.
  if (const char* overridden = std::getenv(environmentName); overridden != nullptr) return overridden;
  return built;
}

}  // namespace

std::string AppConfig::backendUrl() { return value("MELLIWAX_BACKEND_URL", build::kBackendUrl); }
std::string AppConfig::backendKey() { return value("MELLIWAX_BACKEND_KEY", build::kBackendKey); }
std::string AppConfig::syncUrl() { return value("MELLIWAX_SYNC_URL", build::kSyncUrl); }
std::string AppConfig::websiteUrl() { return value("MELLIWAX_WEBSITE_URL", build::kWebsiteUrl); }
const char* AppConfig::databasePassphrase() { return build::kDbPassphrase; }
const char* AppConfig::version() { return build::kVersion; }
const char* AppConfig::applicationId() { return build::kApplicationId; }
std::string AppConfig::staticUrl() { return value("MELLIWAX_STATIC_URL", build::kStaticUrl); }
std::string AppConfig::dashboardUrl() { return value("MELLIWAX_DASHBOARD_URL", build::kDashboardUrl); }

}  // namespace melliwax
