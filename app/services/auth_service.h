#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "backend/backend_client.h"
#include "l10n/app_localizations.h"

namespace melliwax {

class AnalyticsService;
class GardenRepository;
class UserStore;

// The one place where the screens ask the backend anything about accounts. It keeps no state of
// its own: what it reports is read from the backend client's current session at each call.
// Operations complete on the main loop, with the backend client's error passed on unchanged.
class AuthService {
 public:
  template <typename T>
  using Done = backend::Callback<T>;
  // Makes the backend client; throws when it cannot be made.
  using ClientFactory = std::function<std::unique_ptr<backend::BackendClient>()>;

  // The shared instance: its client comes from the build settings, the desktop keyring and the
  // GLib main loop.
  static AuthService& instance();

  AuthService(ClientFactory createClient, UserStore& users, GardenRepository& gardens,
              AnalyticsService& analytics);
  ~AuthService();
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  // Sets up the backend client once, early in start-up; a failure leaves the service
  // unavailable and is printed, never thrown.
  void initialize();

  bool isAvailable() const { return client_ != nullptr; }
  bool isSignedIn() const;
  std::optional<std::string> email() const;
  // The trimmed "display_name" of the user metadata; none when it is not a non-blank text.
  std::optional<std::string> displayName() const;
  // The backend client, or null while unavailable. For the parts that reach the backend
  // themselves (usage upload, sync, feedback).
  backend::BackendClient* client() const { return client_.get(); }
  // Why the session is not kept between runs (no keyring service, a refused collection): the
  // first such warning of this run, for the profile page to say once.
  const std::optional<std::string>& sessionWarning() const { return sessionWarning_; }
  void noteSessionWarning(const std::string& message);

  void signIn(const std::string& email, const std::string& password, Done<void> done);
  // True when signed in; false when the address must be confirmed first.
  void signUp(const std::string& displayName, const std::string& email, const std::string& password,
              Done<bool> done);
  void sendLoginCode(const std::string& email, Done<void> done);
  void verifyLoginCode(const std::string& code, const std::string& email, Done<void> done);
  void sendPasswordResetCode(const std::string& email, Done<void> done);
  void verifyRecoveryCode(const std::string& code, const std::string& email, Done<void> done);
  void updatePassword(const std::string& password, Done<void> done);
  void updateDisplayName(const std::string& name, Done<void> done);
  void signOut(Done<void> done);
  void deleteAccount(Done<void> done);

 private:
  // After every operation that obtains a session: the rows written while signed out move to the
  // account, the owner id follows, and the account has its default garden. Throws on failure.
  void activateAccount();
  // False, after failing `done`, while the backend client is unavailable.
  template <typename T>
  bool ensureAvailable(Done<T>& done) const;

  ClientFactory createClient_;
  UserStore& users_;
  GardenRepository& gardens_;
  AnalyticsService& analytics_;
  std::unique_ptr<backend::BackendClient> client_;
  std::optional<std::string> sessionWarning_;
};

// Whether an account created at `createdAt` (ISO-8601) is less than ten whole minutes from
// `unixNow`: a code sign-in that soon after is the account's sign-up. False when it does not parse.
bool createdWithinTenMinutes(const std::string& createdAt, std::int64_t unixNow);

// The texts the account screens show for a failure.
std::string authErrorMessage(std::exception_ptr error, AppLanguage language);
std::string deleteAccountErrorMessage(std::exception_ptr error, AppLanguage language);

// Thrown to an operation's callback while the backend client is unavailable.
class BackendUnavailableError : public std::runtime_error {
 public:
  BackendUnavailableError() : std::runtime_error("the backend is not available") {}
};

}  // namespace melliwax
