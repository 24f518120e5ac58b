#include "utils/app_config.h"

#include <cstdlib>

#include "build_config.h"

namespace melliwax {

namespace {

std::string value(const char* environmentName, const char* built) {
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

}  // namespace melliwax
