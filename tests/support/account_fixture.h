#pragma once

#include <sstream>
#include <string>

#include <glib.h>

#include "backend/outcome.h"
#include "fake_clock.h"
#include "recording_log.h"
#include "recording_uploader.h"
#include "services/account_session.h"
#include "services/analytics_service.h"
#include "services/auth_service.h"
#include "services/garden_repository.h"
#include "services/preferences_store.h"
#include "services/sync_service.h"
#include "services/user_store.h"
#include "temp_database.h"

namespace melliwax::testing {

// The account service of the program against the test program's own local backend, over a
// temporary encrypted database: the user store follows the client's session as the program's
// does, and usage events go to a recording uploader. With `available` false the client cannot be
// made, as in a build without a backend.
struct AccountFixture {
  // With `seedDefaultGarden` false the device starts without its default garden, as a start-up
  // that leaves it to the first sync.
  explicit AccountFixture(bool available = true, bool seedDefaultGarden = true);
  ~AccountFixture();

  // Runs the main loop until `start` has handed its outcome to the callback it was given.
  template <typename T>
  backend::Outcome<T> await(const std::function<void(AuthService::Done<T>)>& start) {
    std::optional<backend::Outcome<T>> result;
    start([&result](backend::Outcome<T> outcome) { result.emplace(std::move(outcome)); });
    while (!result) g_main_context_iteration(nullptr, TRUE);
    return std::move(*result);
  }

  // A confirmed account on the local backend, not signed in here.
  std::string confirmedAccount(const std::string& password = "correct horse 7");
  // The newest code the local backend mailed to `email`.
  std::string mailedCode(const std::string& email);
  // What a sync service over this fixture works with: its database, user store, gardens, fake
  // clock (for the service's timers), log and debug lines, and a connector that signs in to and
  // uploads to the local backend. The client retries and uploads without the program's pauses.
  SyncService::Parts syncParts();

  // Names of the usage events uploaded so far.
  std::vector<std::string> eventNames();

  // The session the user store reads: the signed-in user of this fixture's service.
  class ClientSession final : public AccountSession {
   public:
    explicit ClientSession(AccountFixture& fixture) : fixture_(fixture) {}
    std::optional<std::string> currentUserId() override;

   private:
    AccountFixture& fixture_;
  };

  TempDatabase database;
  FakeClock clock;
  std::ostringstream debug;
  RecordingLogger log;
  PreferencesStore preferences;
  ClientSession session{*this};
  UserStore users;
  GardenRepository gardens;
  RecordingUploader* uploader = nullptr;
  AnalyticsService analytics;
  AuthService auth;
  Revision settingsRevision;
};

}  // namespace melliwax::testing
