#pragma once

#include <string>

#include "services/account_session.h"
#include "services/preferences_store.h"
#include "utils/observable.h"

namespace melliwax {

// The identity under which every row is written: the installation's device id while nobody
// is signed in, the account's user id while someone is.
class UserStore {
 public:
  static UserStore& instance();

  UserStore(PreferencesStore& preferences, AccountSession& session);

  // At start-up, before the database opens: finds or makes the device id, then
  // syncWithAuth().
  void load();
  // Re-derives userId from the backend session.
  void syncWithAuth();

  const std::string& deviceId() const { return deviceId_; }
  std::string userId() const { return userIdChanges_.value(); }
  bool hasAccount() const { return hasAccount_; }
  // Carries userId; listeners are told when it changes.
  Observable<std::string>& userIdChanges() { return userIdChanges_; }

 private:
  PreferencesStore& preferences_;
  AccountSession& session_;
  std::string deviceId_;
  bool hasAccount_ = false;
  Observable<std::string> userIdChanges_;
};

}  // namespace melliwax
