/*
 * Keeps the stream client's connection in step with the stored switch and the sign-in state: a
 * change of either ends in applyConnection. Status reports pass through onStatus into the
 * published state, and the first completed sync leads to the default garden and a one-time requeue
 * of local rows. Database change notices take a second path, raising revisions that no local write
 * raised and scheduling a garden check. init makes the subscriptions behind both paths, so it has
 * to come first. Callbacks posted to the main loop hold a weak pointer to alive_ and do nothing
 * once the service is gone.
 */
#include "services/sync_service.h"

#include <iostream>
#include <utility>

#include "backend/backend_client.h"
#include "services/analytics_service.h"
#include "services/app_database.h"
#include "services/auth_service.h"
#include "services/garden_repository.h"
#include "services/powersync/connector.h"
#include "services/preferences_store.h"
#include "services/timer_settings_store.h"
#include "services/user_store.h"
#include "utils/app_config.h"
#include "utils/app_file_log.h"
#include "utils/error_text.h"
#include "utils/main_loop_post.h"
#include "utils/timers.h"
#include "utils/trimmed.h"
#include "utils/unawaited.h"

namespace melliwax {

namespace {

constexpr std::chrono::seconds kFirstSyncFallback{20};
constexpr std::chrono::milliseconds kGardenCheckDelay{500};
// Compared with the number stored on the device: raising it to 3 would make an installation that
// stored 2 requeue its rows once more.
constexpr std::int64_t kRequeueVersion = 2;

// The order of the tests sets the priority: an error shows even while disconnected, and a
// connected, idle client that has not completed a sync still counts as syncing.
SyncState stateOf(const sync::SyncStatus& status) {
  if (status.downloadError || status.uploadError) return SyncState::error;
  if (!status.connected) return SyncState::connecting;
  if (status.downloading || status.uploading || !status.hasSynced) return SyncState::syncing;
  return SyncState::synced;
}

}  // namespace

// The revisions as they were at the latest change notice of each kind; a local write raises its
// own revision right after the notice, so one that has not moved by the time the main loop is
// idle again was changed by rows nobody announced (downloads, a clear).
struct SyncService::PendingRaise {
  std::optional<int> gardens;
  std::optional<int> settings;
};

SyncService& SyncService::instance() {
  static SyncService service(PreferencesStore::instance(), AuthService::instance(),
                             AnalyticsService::instance(),
                             Parts{[]() -> sync::SyncDatabase& { return AppDatabase::instance().database(); },
                                   UserStore::instance(),
                                   GardenRepository::instance(),
                                   TimerSettingsStore::instance().revision(),
                                   TimerFactory::mainLoop(),
                                   appFileLogger(),
                                   std::cout,
                                   [] {
                                     return std::make_shared<SupabaseConnector>(
                                         [] { return AuthService::instance().client(); },
                                         AppConfig::syncUrl(), TimerFactory::mainLoop(), appFileLogger());
                                   },
                                   {}});
  return service;
}

SyncService::SyncService(PreferencesStore& preferences, AuthService& auth, AnalyticsService& analytics,
                         Parts parts)
    : preferences_(preferences), auth_(auth), analytics_(analytics), parts_(std::move(parts)) {
  // client() passes these options on when it builds the stream client, so the default log has to
  // be in place by then. The lambda refers to the output stream itself, not to this service.
  if (!parts_.streamOptions.log) {
    parts_.streamOptions.log = [&debug = parts_.debug](const std::string& message) {
      debug << "[sync] " << message << std::endl;
    };
  }
}

SyncService::~SyncService() {
  // Zero means that init registered no listener. The listener captures this, so it must not
  // outlive the service.
  if (authListener_ != 0 && auth_.client() != nullptr) auth_.client()->removeAuthListener(authListener_);
}

sync::SyncStreamClient& SyncService::client() {
  if (!client_) {
    client_ =
        std::make_unique<sync::SyncStreamClient>(parts_.database(), &postToMainLoop, parts_.streamOptions);
  }
  return *client_;
}

void SyncService::init() {
  if (initialised_) return;
  initialised_ = true;
  // An absent preference counts as off. The value is needed before applyConnection below reads it.
  enabled_.set(preferences_.getBool(preference::kDataSyncEnabled).value_or(false));
  sync::SyncDatabase& database = parts_.database();
  changes_ = database.onChange([this](const std::set<std::string>& tables) { onDatabaseChanged(tables); });
  statuses_ = client().onStatus([this](const sync::SyncStatus& status) { onStatus(status); });
  if (auth_.isAvailable()) {
    authListener_ = auth_.client()->onAuthEvent(
        [this](backend::AuthEvent event, const std::optional<backend::Session>& session) {
          switch (event) {
            case backend::AuthEvent::signedIn:
            case backend::AuthEvent::passwordRecovery:
              // A session without a user still reaches applyConnection, but claims no rows because
              // the id is empty.
              onAuthEvent(true, session ? std::optional<std::string>(session->user.id) : std::nullopt);
              break;
            case backend::AuthEvent::signedOut:
              onAuthEvent(false, std::nullopt);
              break;
            default:
              break;
          }
        });
  }
  // Comes last so that the change, status and auth listeners are in place before a connection
  // starts to produce events.
  applyConnection();
}

bool SyncService::canSync() const { return auth_.isSignedIn(); }

bool SyncService::deferDefaultGardenSeeding() const {
  return enabled_.value() && canSync() && !firstSyncDone_;
}

void SyncService::setEnabled(bool value) {
  if (value == enabled_.value()) return;
  // Stored first: if this throws, the switch in memory and the connection stay as they were.
  preferences_.setBool(preference::kDataSyncEnabled, value);
  enabled_.set(value);
  applyConnection();
  revision_.bump();
  if (value) analytics_.logSyncEnabled();
}

void SyncService::applyConnection() {
  if (enabled_.value() && auth_.isSignedIn()) {
    connect();
  } else {
    disconnect();
  }
}

void SyncService::connect() {
  sync::SyncStreamClient& stream = client();
  if (stream.connected()) return;
  if (!connector_) connector_ = parts_.makeConnector();
  state_.set(SyncState::connecting);
  // The error callback keeps its own number. If attempt 3 is followed by a disconnect, connection_
  // becomes 4 and a late error from attempt 3 is ignored.
  const int connection = ++connection_;
  std::weak_ptr<bool> alive = alive_;
  stream.connect(connector_, [this, alive, connection](std::exception_ptr error) {
    // A connection replaced or stopped before its credentials arrived is no failure to show.
    if (!error || alive.expired() || connection != connection_) return;
    reportError(errorText(error));
    state_.set(SyncState::error);
  });
  // The client may have reported a first sync of an earlier run already.
  if (firstSyncDone_) return;
  // The fallback does not set firstSyncDone_, so a sync that completes after 20 seconds still runs
  // the garden step and the requeue.
  firstSyncTimer_ = parts_.timers.oneShot(kFirstSyncFallback, [this] {
    if (firstSyncDone_) return;
    parts_.debug << "First sync is slow, ensuring default garden locally" << std::endl;
    try {
      parts_.gardens.flowerDefaultsIfEmpty();
    } catch (...) {
      parts_.debug << "Ensure default garden (after sync timeout) failed: "
                   << errorText(std::current_exception()) << std::endl;
    }
  });
}

void SyncService::disconnect() {
  sync::SyncStreamClient& stream = client();
  ++connection_;
  // A client still opening its stream (or waiting to retry) is stopped too, so that it never
  // connects after the switch went off or the user signed out.
  const sync::SyncStatus status = stream.status();
  if (status.connected || status.connecting) stream.disconnect();
  // The next connection may belong to another account, so it has to wait for its own first sync
  // again.
  firstSyncDone_ = false;
  cancelTimers();
  // Set after the client has stopped, so this value replaces any state reported on the way down.
  state_.set(SyncState::off);
}

void SyncService::cancelTimers() {
  firstSyncTimer_.reset();
  gardenCheckTimer_.reset();
}

void SyncService::onStatus(const sync::SyncStatus& status) {
  // A download error takes precedence over an upload error. With neither, this clears the
  // remembered text, so the same error is logged again if it returns after a recovery.
  reportError(status.downloadError ? status.downloadError : status.uploadError);
  state_.set(stateOf(status));
  if (status.hasSynced) onFirstSync();
}

void SyncService::onFirstSync() {
  if (firstSyncDone_) return;
  // Set before the work is posted, so further reports with hasSynced set do not queue it a second
  // time.
  firstSyncDone_ = true;
  firstSyncTimer_.reset();
  // Status reports arrive from inside the client's own work: the garden writes run after it.
  std::weak_ptr<bool> alive = alive_;
  postToMainLoop([this, alive] {
    if (!alive.expired()) alignDefaultGardenThenRequeue();
  });
}

void SyncService::alignDefaultGardenThenRequeue() {
  try {
    parts_.gardens.flowerDefaultsIfEmpty();
  } catch (...) {
    parts_.debug << "Ensure default garden (after first sync) failed: " << errorText(std::current_exception())
                 << std::endl;
  }
  // Runs even when the garden step failed, because that failure was caught above.
  requeueLocalDataIfNeeded();
}

void SyncService::requeueLocalDataIfNeeded() {
  try {
    if (preferences_.getInt(preference::kSyncRequeueVersion).value_or(0) >= kRequeueVersion) return;
    parts_.gardens.requeueAllForUpload();
    // Written after the requeue, so a failure leaves the old number and the next first sync tries
    // again. With nothing stored, 0 is below 2 and the rows are requeued; afterwards 2 stops it.
    preferences_.setInt(preference::kSyncRequeueVersion, kRequeueVersion);
    parts_.debug << "Requeued local rows for upload (v2)" << std::endl;
  } catch (...) {
    parts_.debug << "Requeue local rows failed: " << errorText(std::current_exception()) << std::endl;
  }
}

void SyncService::onAuthEvent(bool signedIn, const std::optional<std::string>& userId) {
  // A failure to claim the rows is left to the uncaught-error handling, and the connection then
  // stays as it was: syncing must not start with the signed-out rows still unclaimed.
  unawaited([&] {
    // The claim moves the device's rows to the account before the default garden is considered,
    // and the connection comes after both. A sign-out skips straight to applyConnection.
    if (signedIn && userId && !userId->empty()) {
      const std::int64_t claimed = parts_.gardens.claimLocalData(parts_.users.deviceId(), *userId);
      parts_.debug << "Claimed " << claimed << " local rows to " << *userId << " before sync" << std::endl;
      parts_.users.syncWithAuth();
      parts_.gardens.flowerDefaultsIfEmpty();
    }
    applyConnection();
  });
}

void SyncService::onDatabaseChanged(const std::set<std::string>& tables) {
  const bool gardenData =
      tables.count("gardens") || tables.count("flowers") || tables.count("focus_sessions");
  const bool settings = tables.count("timer_settings") > 0;
  if (gardenData || settings) {
    // Several notices before the main loop gets round to it share one posted callback; later ones
    // just overwrite the recorded revisions.
    if (!pendingRaise_) {
      pendingRaise_ = std::make_shared<PendingRaise>();
      std::weak_ptr<bool> alive = alive_;
      postToMainLoop([this, alive] {
        if (alive.expired()) return;
        // Emptied before the bumps, so a change notice caused by a reader of the revision starts a
        // fresh round.
        const auto pending = std::exchange(pendingRaise_, nullptr);
        // If the notice saw revision 7 and a local write has since made it 8, nothing happens; if
        // it is still 7, it is raised here. An empty optional equals no number, so a kind without
        // a notice is left alone.
        if (pending->gardens == parts_.gardens.revision().value()) parts_.gardens.revision().bump();
        if (pending->settings == parts_.settingsRevision.value()) parts_.settingsRevision.bump();
      });
    }
    if (gardenData) pendingRaise_->gardens = parts_.gardens.revision().value();
    if (settings) pendingRaise_->settings = parts_.settingsRevision.value();
  }
  if (tables.count("gardens")) {
    // The check writes gardens itself, which restarts this timer: it runs after the timer's own
    // callback has returned.
    std::weak_ptr<bool> alive = alive_;
    // Each notice replaces the timer, so a burst leads to one check: notices at 0 and 300 ms give
    // a check at about 800 ms.
    gardenCheckTimer_ = parts_.timers.oneShot(kGardenCheckDelay, [this, alive] {
      postToMainLoop([this, alive] {
        if (!alive.expired()) ensureDefaultGardenIfMissing();
      });
    });
  }
}

void SyncService::ensureDefaultGardenIfMissing() {
  try {
    const auto rows = parts_.database().getAll(
        "SELECT COUNT(*) AS n FROM gardens WHERE user_id = ? AND is_default = 1", {parts_.users.userId()});
    // COUNT yields a row even when no garden matches, so front() is valid. Returning at one also
    // ends the cycle in which a garden write schedules this check again.
    if (std::get<std::int64_t>(rows.front().at("n")) == 1) return;
    parts_.gardens.flowerDefaultsIfEmpty();
  } catch (...) {
    parts_.debug << "Ensure default garden failed: " << errorText(std::current_exception()) << std::endl;
  }
}

void SyncService::reportError(const std::optional<std::string>& error) {
  if (!error) {
    lastReportedError_.reset();
    return;
  }
  const std::string text = trimmed(*error);
  // The client may repeat an error with every status report; comparing the trimmed text logs it
  // once until it changes or clears.
  if (text == lastReportedError_) return;
  lastReportedError_ = text;
  parts_.log.error(text);
}

// Leaves the switch as it is, so syncing resumes with the next applyConnection that finds it on
// and someone signed in. The revisions are raised directly here; a raise still pending from
// notices during the clear then sees that they moved and adds none.
void SyncService::clearLocalData() {
  sync::SyncStreamClient& stream = client();
  cancelTimers();
  ++connection_;
  stream.disconnectAndClear();
  firstSyncDone_ = false;
  state_.set(SyncState::off);
  parts_.gardens.revision().bump();
  parts_.settingsRevision.bump();
  revision_.bump();
}

void SyncService::stopForAccountDeletion() {
  if (enabled_.value()) {
    setEnabled(false);
  } else {
    // With the switch already off, setEnabled would return early without stopping the client, so
    // the disconnect is made directly.
    disconnect();
  }
}

}  // namespace melliwax
