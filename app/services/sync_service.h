#pragma once

#include "utils/observable.h"

namespace melliwax {

class AnalyticsService;
class AuthService;
class PreferencesStore;

enum class SyncState { off, connecting, syncing, synced, error };

// Decides when the local database syncs with the cloud: only while the user's cloud-sync switch
// is on and someone is signed in. It publishes the switch, a coarse state for the profile page,
// and a revision that makes the switch reload.
//
// The switch is stored and reported; connecting the database client to the sync service is not
// built yet, so the state stays off whatever the switch says.
class SyncService {
 public:
  static SyncService& instance();

  SyncService(PreferencesStore& preferences, AuthService& auth, AnalyticsService& analytics);

  // Once, at start-up: reads the stored switch.
  void init();

  Observable<bool>& enabled() { return enabled_; }
  Observable<SyncState>& state() { return state_; }
  Revision& revision() { return revision_; }
  bool canSync() const;

  // Stores the switch; nothing happens when it already has this value. Throws when it cannot be
  // stored.
  void setEnabled(bool value);
  void raiseRevision() { revision_.bump(); }

 private:
  PreferencesStore& preferences_;
  AuthService& auth_;
  AnalyticsService& analytics_;
  bool initialised_ = false;
  Observable<bool> enabled_{false};
  Observable<SyncState> state_{SyncState::off};
  Revision revision_;
};

}  // namespace melliwax
