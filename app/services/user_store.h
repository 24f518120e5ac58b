#pragma once

#include <string>

#include "services/account_session.h"
#include "services/app_db.h"
#include "services/preferences_store.h"
#include "utils/observable.h"

namespace melliwax {

// The identity under which every row is written: the installation's device id while nobody
// is signed in, the account's user id while someone is.
class UserStore {
 public:
  static UserStore& instance();

  UserStore(PreferencesStore& preferences, AccountSession& session);

  // At start-up, before the database opens: takes the device id kept in the preferences (or
  // the id of earlier versions), or a new one for now that nothing is written under yet, then
  // syncWithAuth().
  void load();
  // At start-up, as soon as the database is open and before anything is written to it: settles
  // the device id in one locked change of the preferences. An id already there (another start
  // may have just written it) stays; without one, the database's copy is taken, or else the
  // owner of the rows already there (while nobody is signed in), or else the id of `load`. The
  // id is written to the preferences and to the database's local-only settings, so a lost or
  // damaged preferences file never hides the history. Listeners are told when userId changed.
  void settleDeviceId(AppDb db);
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
