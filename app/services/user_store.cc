#include "services/user_store.h"

#include "services/id_generator.h"
#include "utils/app_file_log.h"

namespace melliwax {

UserStore& UserStore::instance() {
  static NoBackendSession session;
  static UserStore store(PreferencesStore::instance(), session);
  return store;
}

UserStore::UserStore(PreferencesStore& preferences, AccountSession& session)
    : preferences_(preferences), session_(session) {}

void UserStore::load() {
  std::string id = preferences_.getString(preference::kDeviceId).value_or("");
  if (id.empty()) {
    // An id kept by earlier versions stays this installation's, so its rows stay the user's.
    id = preferences_.getString(preference::kLegacyUserId).value_or("");
    if (id.empty()) {
      id = newUuid();
      appFileLogger().info("Created a new device id");
    }
    preferences_.setString(preference::kDeviceId, id);
  }
  deviceId_ = id;
  syncWithAuth();
}

void UserStore::syncWithAuth() {
  std::string accountId;
  try {
    accountId = session_.currentUserId().value_or("");
  } catch (const std::exception& error) {
    appFileLogger().warning("Reading the account session failed; continuing signed out", error.what());
  }
  hasAccount_ = !accountId.empty();
  userIdChanges_.set(hasAccount_ ? accountId : deviceId_);
}

}  // namespace melliwax
