/*
 * Wires the account, garden, preference and usage-event services together over one temporary
 * database and points them at the shared local backend. The members are built in the order the
 * header declares them, and the constructor body then starts them in sequence. Lookups that depend
 * on who is signed in go through callbacks or the session object, so they see the state at the
 * moment of asking.
 */
#include "account_fixture.h"

#include "backend/backend_error.h"
#include "local_backend.h"
#include "services/powersync/connector.h"
#include "utils/main_loop_post.h"

namespace melliwax::testing {

namespace {

using devbackend::testing::LocalBackend;

// The flag picks the factory here, but the client is made, or the error thrown, only when the
// factory is called.
AuthService::ClientFactory clientFactory(bool available) {
  if (!available) {
    return []() -> std::unique_ptr<backend::BackendClient> {
      throw backend::ConfigurationError("this build names no backend", 0);
    };
  }
  return [] {
    const auto& server = LocalBackend::shared();
    return std::make_unique<backend::BackendClient>(server.url(), server.key(), &postToMainLoop,
                                                    std::make_unique<backend::MemorySessionStore>());
  };
}

}  // namespace

std::optional<std::string> AccountFixture::ClientSession::currentUserId() {
  // This reads a member declared after the session and the user store, so it must not run before
  // `auth` is constructed. No client and no session both count as signed out.
  const auto* client = fixture_.auth.client();
  if (client == nullptr) return std::nullopt;
  const auto current = client->currentSession();
  if (!current) return std::nullopt;
  return current->user.id;
}

AccountFixture::AccountFixture(bool available, bool seedDefaultGarden)
    : preferences(database.directory().path() / "preferences.json", log.logger),
      users(preferences, session),
      gardens([this] { return database.db(); }, [this] { return users.userId(); }, clock, debug),
      analytics(recordingSink(uploader, clock), debug),
      auth(clientFactory(available), users, gardens, analytics) {
  analytics.init();
  auth.initialize();
  // Loading follows `auth.initialize()` because the user store's session is read through the auth
  // client. Seeding comes last, as the gardens take their user ID from the user store.
  users.load();
  users.settleDeviceId(database.db());
  if (seedDefaultGarden) gardens.flowerDefaultsIfEmpty();
}

AccountFixture::~AccountFixture() = default;

SyncService::Parts AccountFixture::syncParts() {
  sync::SyncStreamOptions options;
  options.retryDelay = std::chrono::milliseconds(200);
  options.uploadThrottle = std::chrono::milliseconds(20);
  // The closures capture this fixture, so it must outlive a service built from these parts.
  return SyncService::Parts{[this]() -> sync::SyncDatabase& { return database.database(); },
                            users,
                            gardens,
                            settingsRevision,
                            clock,
                            log.logger,
                            debug,
                            [this] {
                              return std::make_shared<SupabaseConnector>([this] { return auth.client(); },
                                                                         LocalBackend::shared().url(), clock,
                                                                         log.logger);
                            },
                            options};
}

std::string AccountFixture::confirmedAccount(const std::string& password) {
  const std::string email = devbackend::testing::uniqueEmail("account");
  LocalBackend::shared().signUp(email, password);
  return email;
}

std::string AccountFixture::mailedCode(const std::string& email) {
  // A reply without a code gives an empty string.
  return LocalBackend::shared().get("/__test/last-code?email=" + email).parsed().value("code", "");
}

std::vector<std::string> AccountFixture::eventNames() {
  std::vector<std::string> names;
  analytics.flush();
  if (uploader == nullptr) return names;
  for (const auto& row : uploader->rows()) names.push_back(row.at("name").get<std::string>());
  return names;
}

}  // namespace melliwax::testing
