#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/outcome.h"
#include "backend/session.h"
#include "backend/session_store.h"

namespace melliwax::backend {

class SerialWorker;
class HttpTransport;
struct HttpRequest;
struct HttpResponse;

enum class AuthEvent { signedIn, signedOut, passwordRecovery, tokenRefreshed, userUpdated };
enum class CodeType { email, recovery };
enum class SignOutScope { local, global, others };

struct SignUpResult {
  User user;
  std::optional<Session> session;  // none while the address waits for confirmation
};

struct UserChanges {
  std::optional<std::string> password;
  std::optional<nlohmann::json> metadata;  // merged key by key; a null value removes the key
};

// Rows are chosen by one column equal to one value; the value is sent encoded, as data.
struct Match {
  std::string column;
  std::string value;
};

struct BackendOptions {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds requestTimeout{30'000};
  // Attempts of an idempotent request that meets a network failure or a transient server error.
  int attempts = 3;
  std::chrono::milliseconds retryDelay{200};
  // The access token is renewed before use when it has less than this left.
  std::chrono::seconds refreshMargin{90};
  std::function<std::chrono::steady_clock::time_point()> steadyNow;  // default: the steady clock
  std::function<std::int64_t()> unixNow;                             // default: the system clock
  // Receives warnings (never a token, password or code), from any thread.
  std::function<void(const std::string&)> warn;
};

// The one way to the backend: accounts under /auth/v1 and tables and procedures under /rest/v1.
// Requests run one after another on a worker thread; each completes by handing its outcome to
// `postToMain`, which must run the given function on the caller's main loop. Auth events and
// callbacks run there too. Construct, call and destroy on that main thread.
class BackendClient {
 public:
  using PostToMain = std::function<void(std::function<void()>)>;
  using AuthListener = std::function<void(AuthEvent, const std::optional<Session>&)>;

  // Loads the session kept from the last run. Throws ConfigurationError for an address that may
  // not be used or an empty key.
  BackendClient(std::string url, std::string key, PostToMain postToMain, std::unique_ptr<SessionStore> store,
                BackendOptions options = {});
  ~BackendClient();
  BackendClient(const BackendClient&) = delete;
  BackendClient& operator=(const BackendClient&) = delete;

  std::optional<Session> currentSession() const;
  int onAuthEvent(AuthListener listener);
  void removeAuthListener(int id);

  void signInWithPassword(const std::string& email, const std::string& password, Callback<Session> done);
  void signUp(const std::string& email, const std::string& password, const nlohmann::json& metadata,
              Callback<SignUpResult> done);
  // Mails a code; with `createUser` an unknown address gets a new account with `metadata`.
  void requestEmailCode(const std::string& email, bool createUser, const nlohmann::json& metadata,
                        Callback<void> done);
  void verifyCode(const std::string& email, const std::string& code, CodeType type, Callback<Session> done);
  void requestPasswordReset(const std::string& email, Callback<void> done);
  void fetchUser(Callback<User> done);
  void updateUser(const UserChanges& changes, Callback<User> done);
  // The session is gone and `signedOut` sent (except for `others`) even when the server's
  // revocation then fails; that failure is still reported.
  void signOut(SignOutScope scope, Callback<void> done);
  // Renews now. A refresh token the server no longer knows ends the session (signedOut).
  void refreshSession(Callback<Session> done);
  // A usable access token, renewed first when it is close to expiry.
  void accessToken(Callback<std::string> done);

  void select(const std::string& table, const std::vector<Match>& filters, Callback<nlohmann::json> done);
  // Rows (an object or an array of objects); keys missing from a row take the column default.
  void insert(const std::string& table, const nlohmann::json& rows, Callback<void> done);
  // Inserts the row, or merges it into the row with the same primary key.
  void upsert(const std::string& table, const nlohmann::json& row, Callback<void> done);
  void update(const std::string& table, const nlohmann::json& values, const Match& match,
              Callback<void> done);
  void remove(const std::string& table, const Match& match, Callback<void> done);
  // The procedure's result; null when it returns nothing.
  void callProcedure(const std::string& name, const nlohmann::json& arguments, Callback<nlohmann::json> done);

 private:
  struct Listeners;
  struct Tokens;
  enum class Service { auth, rest };

  template <typename T>
  void run(std::function<T()> work, Callback<T> done);
  void emit(AuthEvent event, std::optional<Session> session);

  HttpResponse send(HttpRequest request, bool idempotent);
  HttpResponse sendAnonymous(const std::string& method, const std::string& path,
                             std::optional<std::string> body, bool idempotent);
  HttpResponse sendSignedIn(Service service, const std::string& method, const std::string& path,
                            std::optional<std::string> body, std::vector<std::string> headers,
                            bool idempotent);
  HttpRequest buildRequest(Service service, const std::string& method, const std::string& path,
                           std::optional<std::string> body) const;

  std::string freshAccessToken();
  Session refreshTokens(bool renewalRequired);
  void adopt(const Session& session);
  void dropSession();
  // Puts the changed user into the current session and keeps it; none when signed out meanwhile.
  std::optional<Session> adoptUser(const User& user);
  void persist(const std::optional<Session>& session);
  void warn(const std::string& message) const;
  std::chrono::steady_clock::time_point now() const;

  std::string url_;
  std::string key_;
  PostToMain postToMain_;
  std::unique_ptr<SessionStore> store_;
  BackendOptions options_;
  std::shared_ptr<Listeners> listeners_;
  mutable std::mutex mutex_;
  std::unique_ptr<Tokens> tokens_;
  std::unique_ptr<SerialWorker> worker_;
  std::unique_ptr<HttpTransport> transport_;
};

}  // namespace melliwax::backend
