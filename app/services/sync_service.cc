#include "services/sync_service.h"

#include "services/analytics_service.h"
#include "services/auth_service.h"
#include "services/preferences_store.h"

namespace melliwax {

SyncService& SyncService::instance() {
  static SyncService service(PreferencesStore::instance(), AuthService::instance(),
                             AnalyticsService::instance());
  return service;
}

SyncService::SyncService(PreferencesStore& preferences, AuthService& auth, AnalyticsService& analytics)
    : preferences_(preferences), auth_(auth), analytics_(analytics) {}

void SyncService::init() {
  if (initialised_) return;
  initialised_ = true;
  enabled_.set(preferences_.getBool(preference::kDataSyncEnabled).value_or(false));
}

bool SyncService::canSync() const { return auth_.isSignedIn(); }

void SyncService::setEnabled(bool value) {
  if (value == enabled_.value()) return;
  preferences_.setBool(preference::kDataSyncEnabled, value);
  enabled_.set(value);
  revision_.bump();
  if (value) analytics_.logSyncEnabled();
}

}  // namespace melliwax
