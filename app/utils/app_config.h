#pragma once

#include <string>

namespace melliwax {

// Configuration values of the build. The URLs may be overridden by environment variables of
// the same names (local development and tests); an empty backend URL means no backend.
struct AppConfig {
  static std::string backendUrl();  // MELLIWAX_BACKEND_URL
  // The backend's publishable key (public by design, yet never logged).
  static std::string backendKey();  // MELLIWAX_BACKEND_KEY
  static std::string syncUrl();     // MELLIWAX_SYNC_URL
  // The website's base address as configured, scheme and any trailing slash included.
  static std::string websiteUrl();  // MELLIWAX_WEBSITE_URL
  static bool hasBackend() { return !backendUrl().empty(); }

  // The key of the local database. Never print or log it.
  static const char* databasePassphrase();
  static const char* version();
  // The application's package name, as the desktop knows it.
  static const char* applicationId();
  // Where the version manifest is published.
  static std::string staticUrl();  // MELLIWAX_STATIC_URL
  // Where feedback is sent.
  static std::string dashboardUrl();  // MELLIWAX_DASHBOARD_URL
};

}  // namespace melliwax
