#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "sync/sync_database.h"
#include "sync/sync_stream_client.h"
#include "utils/observable.h"

namespace melliwax {

class AnalyticsService;
class AppFileLogger;
class AuthService;
class GardenRepository;
class PreferencesStore;
class Timer;
class TimerFactory;
class UserStore;

enum class SyncState { off, connecting, syncing, synced, error };

// Decides when the local database syncs with the cloud: only while the user's cloud-sync switch
// is on and someone is signed in. Around that it keeps the garden data consistent: rows written
// while signed out go to the account that signs in, the default garden waits for the account's
// own data (or 20 seconds), gardens arriving from other devices are checked for exactly one
// default garden, and every local row is offered for upload once per installation. It publishes
// the switch, a coarse state for the profile page, and turns the database's change notices into
// the revisions that pages reload on.
class SyncService {
 public:
  // What the service works with besides the account and the stored switch.
  struct Parts {
    // The database; the first call opens it.
    std::function<sync::SyncDatabase&()> database;
    UserStore& users;
    GardenRepository& gardens;
    // The revision of the device's settings (raised when their table changes).
    Revision& settingsRevision;
    TimerFactory& timers;
    AppFileLogger& log;
    // Debug lines.
    std::ostream& debug;
    // The upload connector, made at the first connection.
    std::function<std::shared_ptr<sync::SyncConnector>()> makeConnector;
    sync::SyncStreamOptions streamOptions;
  };

  static SyncService& instance();

  SyncService(PreferencesStore& preferences, AuthService& auth, AnalyticsService& analytics, Parts parts);
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // Once, at start-up: reads the stored switch, opens the database, starts listening to it and
  // to sign-ins and sign-outs, and connects when it should. Throws when the switch cannot be
  // read or the database cannot be opened.
  void init();

  Observable<bool>& enabled() { return enabled_; }
  Observable<SyncState>& state() { return state_; }
  Revision& revision() { return revision_; }
  bool canSync() const;
  // Start-up leaves the default garden to the first sync (or its fallback): the switch is on,
  // someone is signed in and the account's data has not arrived yet.
  bool deferDefaultGardenSeeding() const;

  // Stores the switch and connects or disconnects; nothing happens when it already has this
  // value. Throws when it cannot be stored.
  void setEnabled(bool value);
  void raiseRevision() { revision_.bump(); }

  // Connected exactly while the switch is on and someone is signed in.
  void applyConnection();
  // Makes sure the current owner has exactly one default garden; failures are printed.
  void ensureDefaultGardenIfMissing();
  // Stops syncing and empties every local table and the upload queue.
  void clearLocalData();
  // Stops syncing before the account goes; the switch is stored off when it was on.
  void stopForAccountDeletion();

 private:
  sync::SyncStreamClient& client();
  void connect();
  void disconnect();
  void onStatus(const sync::SyncStatus& status);
  void onFirstSync();
  void alignDefaultGardenThenRequeue();
  void requeueLocalDataIfNeeded();
  void onAuthEvent(bool signedIn, const std::optional<std::string>& userId);
  void onDatabaseChanged(const std::set<std::string>& tables);
  void reportError(const std::optional<std::string>& error);
  void cancelTimers();

  PreferencesStore& preferences_;
  AuthService& auth_;
  AnalyticsService& analytics_;
  Parts parts_;
  bool initialised_ = false;
  Observable<bool> enabled_{false};
  Observable<SyncState> state_{SyncState::off};
  Revision revision_;
  std::optional<std::string> lastReportedError_;
  std::shared_ptr<sync::SyncConnector> connector_;
  bool firstSyncDone_ = false;
  std::unique_ptr<Timer> firstSyncTimer_;
  std::unique_ptr<Timer> gardenCheckTimer_;
  std::unique_ptr<sync::SyncStreamClient> client_;
  sync::ChangeSubscription changes_;
  sync::ChangeSubscription statuses_;
  int authListener_ = 0;
  // Tells a connection's late failure from the current one's.
  int connection_ = 0;
  // Revisions seen when a change notice arrived, for the one raise that follows it.
  struct PendingRaise;
  std::shared_ptr<PendingRaise> pendingRaise_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace melliwax
