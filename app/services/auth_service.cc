/*
 * Runs the account operations against the backend client and brings local data in line with the
 * account afterwards. `initialize` has to create the client first; until then `ensureAvailable`
 * answers each operation with BackendUnavailableError. A sign-in that yields a session leads to
 * `activateAccount`, and the shared `finish` turns the client's outcome, or an exception from the
 * follow-up work, into the one result that `done` receives. Requests that only send a code hand
 * `done` straight to the client.
 */
#include "services/auth_service.h"

#include <glib.h>

#include <cstdlib>
#include <utility>

#include "backend/backend_error.h"
#include "backend/secret_session_store.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "services/user_store.h"
#include "utils/app_config.h"
#include "utils/app_log.h"
#include "utils/main_loop_post.h"
#include "utils/trimmed.h"

namespace melliwax {

namespace {

using backend::Outcome;

nlohmann::json displayNameMetadata(const std::string& name) { return {{"display_name", trimmed(name)}}; }

// The outcome of an operation's last step: `then()` once the backend call succeeded, else its
// failure. Whatever `then` throws fails the operation.
template <typename R, typename T, typename Then>
void finish(const Outcome<T>& outcome, AuthService::Done<R>& done, Then&& then) {
  // `done` is called outside the try block, so an exception of its own is not taken for a failed
  // operation and `done` does not run twice. `then` has to return exactly Outcome<R>, because both
  // lambda returns share one deduced type.
  Outcome<R> result = [&] {
    if (!outcome.ok()) return Outcome<R>::failure(outcome.error());
    try {
      return then();
    } catch (...) {
      return Outcome<R>::failure(std::current_exception());
    }
  }();
  done(std::move(result));
}

}  // namespace

bool createdWithinTenMinutes(const std::string& createdAt, std::int64_t unixNow) {
  // With no default time zone given, GLib returns null for a text without a zone, just as for an
  // unreadable one; both count as not recent.
  GDateTime* parsed = g_date_time_new_from_iso8601(createdAt.c_str(), nullptr);
  if (parsed == nullptr) return false;
  const std::int64_t created = g_date_time_to_unix(parsed);
  g_date_time_unref(parsed);
  // The division drops the remainder: 599 seconds give 9 minutes and pass, 600 give 10 and do not.
  // The absolute value accepts a creation time slightly ahead of this machine's clock.
  return std::llabs(unixNow - created) / 60 < 10;
}

AuthService& AuthService::instance() {
  // This factory does not run here but in `initialize`, where the exception for an empty address
  // is logged and leaves the service without a client.
  static AuthService service(
      [] {
        backend::BackendOptions options;
        // From the client's worker thread: the text is kept and logged on the main loop.
        options.warn = [](const std::string& message) {
          postToMainLoop([message] { AuthService::instance().noteSessionWarning(message); });
        };
        const std::string url = AppConfig::backendUrl();
        if (url.empty()) throw backend::ConfigurationError("this build names no backend", 0);
        return std::make_unique<backend::BackendClient>(url, AppConfig::backendKey(), &postToMainLoop,
                                                        std::make_unique<backend::SecretSessionStore>(url),
                                                        std::move(options));
      },
      UserStore::instance(), GardenRepository::instance(), AnalyticsService::instance());
  return service;
}

AuthService::AuthService(ClientFactory createClient, UserStore& users, GardenRepository& gardens,
                         AnalyticsService& analytics)
    : createClient_(std::move(createClient)), users_(users), gardens_(gardens), analytics_(analytics) {}

AuthService::~AuthService() = default;

void AuthService::initialize() {
  // A repeated call changes nothing once there is a client; after a failure `client_` is still
  // empty, so a later call tries again.
  if (client_) return;
  try {
    client_ = createClient_();
  } catch (const std::exception& error) {
    appLog(std::string("Supabase initialize failed: ") + error.what());
    return;
  }
  // A session can also end without a sign-out here: a refresh token the server no longer knows.
  client_->onAuthEvent([this](backend::AuthEvent event, const std::optional<backend::Session>&) {
    if (event == backend::AuthEvent::signedOut) users_.syncWithAuth();
  });
}

void AuthService::noteSessionWarning(const std::string& message) {
  appLog(message);
  // Keeps the first warning; later ones are just logged.
  if (!sessionWarning_) sessionWarning_ = message;
}

bool AuthService::isSignedIn() const { return client_ && client_->currentSession(); }

std::optional<std::string> AuthService::email() const {
  if (!client_) return std::nullopt;
  const auto session = client_->currentSession();
  if (!session || session->user.email.empty()) return std::nullopt;
  return session->user.email;
}

std::optional<std::string> AuthService::displayName() const {
  if (!client_) return std::nullopt;
  const auto session = client_->currentSession();
  if (!session) return std::nullopt;
  const auto& metadata = session->user.metadata;
  const auto found = metadata.find("display_name");
  // The type is tested first because get<std::string>() throws on any other JSON type. A name of
  // nothing but blanks counts as none, too.
  if (found == metadata.end() || !found->is_string()) return std::nullopt;
  std::string name = trimmed(found->get<std::string>());
  if (name.empty()) return std::nullopt;
  return name;
}

// Without a session or a user id nothing is touched. The defaults come last, here as in `signOut`,
// so that they work on the state `syncWithAuth` leaves. An exception from any step reaches the
// caller through `finish` as a failed operation, although the backend has already accepted the
// sign-in.
void AuthService::activateAccount() {
  const auto session = client_ ? client_->currentSession() : std::nullopt;
  if (!session || session->user.id.empty()) return;
  gardens_.claimLocalData(users_.deviceId(), session->user.id);
  users_.syncWithAuth();
  gardens_.flowerDefaultsIfEmpty();
}

template <typename T>
bool AuthService::ensureAvailable(Done<T>& done) const {
  if (client_) return true;
  // Runs `done` before the operation itself returns, so callers must be ready for an immediate
  // answer.
  done(Outcome<T>::failure(std::make_exception_ptr(BackendUnavailableError())));
  return false;
}

void AuthService::signIn(const std::string& email, const std::string& password, Done<void> done) {
  if (!ensureAvailable(done)) return;
  // The address is trimmed but the password goes out as typed, since blanks may belong to it.
  client_->signInWithPassword(trimmed(email), password,
                              [this, done](Outcome<backend::Session> outcome) mutable {
                                finish(outcome, done, [&] {
                                  activateAccount();
                                  analytics_.logSignIn("email");
                                  return Outcome<void>::success();
                                });
                              });
}

void AuthService::signUp(const std::string& displayName, const std::string& email,
                         const std::string& password, Done<bool> done) {
  if (!ensureAvailable(done)) return;
  client_->signUp(trimmed(email), password, displayNameMetadata(displayName),
                  [this, done](Outcome<backend::SignUpResult> outcome) mutable {
                    finish(outcome, done, [&] {
                      const auto& result = outcome.value();
                      // Logged before the account is activated, so the sign-up counts even if
                      // activation throws; `signIn` logs after it.
                      analytics_.logSignUp("email", result.user.emailConfirmedAt.has_value());
                      // Without a session there is no account to activate yet: false tells the
                      // caller that the sign-up worked but nobody is signed in.
                      if (!result.session) return Outcome<bool>::success(false);
                      activateAccount();
                      return Outcome<bool>::success(true);
                    });
                  });
}

void AuthService::sendLoginCode(const std::string& email, Done<void> done) {
  if (!ensureAvailable(done)) return;
  client_->requestEmailCode(trimmed(email), true, nlohmann::json::object(), std::move(done));
}

void AuthService::verifyLoginCode(const std::string& code, const std::string& email, Done<void> done) {
  if (!ensureAvailable(done)) return;
  client_->verifyCode(trimmed(email), trimmed(code), backend::CodeType::email,
                      [this, done](Outcome<backend::Session> outcome) mutable {
                        finish(outcome, done, [&] {
                          activateAccount();
                          const auto& user = outcome.value().user;
                          const std::int64_t now = g_get_real_time() / G_USEC_PER_SEC;
                          // The account's age decides whether this code counts as a sign-up or a
                          // sign-in: created three minutes ago it is a sign-up, an hour ago a
                          // sign-in. A creation time that cannot be read counts as a sign-in.
                          if (createdWithinTenMinutes(user.createdAt, now)) {
                            analytics_.logSignUp("email_code", user.emailConfirmedAt.has_value());
                          } else {
                            analytics_.logSignIn("email_code");
                          }
                          return Outcome<void>::success();
                        });
                      });
}

void AuthService::sendPasswordResetCode(const std::string& email, Done<void> done) {
  if (!ensureAvailable(done)) return;
  client_->requestPasswordReset(trimmed(email), std::move(done));
}

void AuthService::verifyRecoveryCode(const std::string& code, const std::string& email, Done<void> done) {
  if (!ensureAvailable(done)) return;
  client_->verifyCode(trimmed(email), trimmed(code), backend::CodeType::recovery,
                      [this, done](Outcome<backend::Session> outcome) mutable {
                        finish(outcome, done, [&] {
                          // A recovery code yields a session like any other sign-in, so the
                          // account becomes active before a new password is set.
                          activateAccount();
                          analytics_.logSignIn("recovery_code");
                          return Outcome<void>::success();
                        });
                      });
}

void AuthService::updatePassword(const std::string& password, Done<void> done) {
  if (!ensureAvailable(done)) return;
  backend::UserChanges changes;
  changes.password = password;
  client_->updateUser(changes, [done](Outcome<backend::User> outcome) mutable {
    finish(outcome, done, [] { return Outcome<void>::success(); });
  });
}

void AuthService::updateDisplayName(const std::string& name, Done<void> done) {
  if (!ensureAvailable(done)) return;
  backend::UserChanges changes;
  // A blank name is sent as an empty text, which `displayName` reports as none. Nothing is stored
  // here; that method reads the client's session.
  changes.metadata = displayNameMetadata(name);
  client_->updateUser(changes, [done](Outcome<backend::User> outcome) mutable {
    finish(outcome, done, [] { return Outcome<void>::success(); });
  });
}

void AuthService::signOut(Done<void> done) {
  if (!ensureAvailable(done)) return;
  client_->signOut(backend::SignOutScope::local, [this, done](Outcome<void> outcome) mutable {
    // If the client reports a failure, neither step runs and the local state stays as it was.
    finish(outcome, done, [&] {
      users_.syncWithAuth();
      gardens_.flowerDefaultsIfEmpty();
      return Outcome<void>::success();
    });
  });
}

void AuthService::deleteAccount(Done<void> done) {
  if (!ensureAvailable(done)) return;
  // Success means that the server procedure answered without an error. The session and the local
  // data are not touched here, so signing out is left to the caller. `deleteAccountErrorMessage`
  // looks for this procedure name in error texts; change both together.
  client_->callProcedure("delete_account", nlohmann::json::object(),
                         [done](Outcome<nlohmann::json> outcome) mutable {
                           finish(outcome, done, [] { return Outcome<void>::success(); });
                         });
}

}  // namespace melliwax
