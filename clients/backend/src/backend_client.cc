/*
 * Holds the session in memory, mirrors it to the store and sends requests with a token that is
 * renewed when needed. A signed-in call goes from sendSignedIn through freshAccessToken, and
 * refreshTokens if the token is close to expiry, to send, which repeats idempotent requests. A new
 * session passes through adopt, which updates memory and then the store, before emit posts the
 * event to the main loop. The mutex guards the session and its deadline, because the main thread
 * reads what the worker changes; it is not held during requests or store calls made by the worker.
 */
#include "backend/backend_client.h"

#include "backend/backend_error.h"
#include "client_tasks.h"
#include "error_reply.h"
#include "http_transport.h"
#include "serial_worker.h"
#include "url_policy.h"

namespace melliwax::backend {

using nlohmann::json;

// Has no lock of its own, because the map is touched only on the main thread. It is held by a
// shared pointer so that posted events can tell whether the client still exists.
struct BackendClient::Listeners {
  int next = 0;
  std::map<int, AuthListener> byId;
};

// Both fields are read and written under mutex_ once the worker runs. The deadline means something
// only while there is a session.
struct BackendClient::Tokens {
  std::optional<Session> session;
  // When the access token runs out, on the steady clock: a wrong desktop clock cannot move it.
  std::chrono::steady_clock::time_point deadline;
};

namespace {

// Refusals after which the refresh token is useless, so refreshTokens may end the session. Any
// other code, such as one for too many requests, leaves the user signed in.
bool isDeadSession(const std::string& code) {
  return code == "refresh_token_not_found" || code == "refresh_token_already_used" ||
         code == "session_expired" || code == "session_not_found" || code == "user_banned" ||
         code == "user_not_found";
}

// Gives an empty string when the body is not a JSON object or has no text under "code". The body
// must stay non-const: looking up a missing key then adds a null, whereas on a const object it
// would be undefined behaviour.
std::string restCodeOf(const HttpResponse& response) {
  json body = json::parse(response.body, nullptr, false);
  return body.is_object() && body["code"].is_string() ? body["code"].get<std::string>() : "";
}

// Fills in both clocks so that the rest of the class can call them unchecked. `warn` may stay
// empty, as the method of that name tests it.
BackendOptions withDefaults(BackendOptions options) {
  if (!options.steadyNow) options.steadyNow = [] { return std::chrono::steady_clock::now(); };
  if (!options.unixNow)
    options.unixNow = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  if (options.attempts < 1) options.attempts = 1;
  return options;
}

}  // namespace

BackendClient::BackendClient(std::string url, std::string key, PostToMain postToMain,
                             std::unique_ptr<SessionStore> store, BackendOptions options)
    : url_(std::move(url)),
      key_(std::move(key)),
      postToMain_(std::move(postToMain)),
      store_(std::move(store)),
      options_(withDefaults(std::move(options))),
      listeners_(std::make_shared<Listeners>()),
      tokens_(std::make_unique<Tokens>()) {
  while (!url_.empty() && url_.back() == '/') url_.pop_back();
  // Trailing slashes are already cut, so appending "/auth/v1" cannot give a double slash. The
  // address and key are checked before the store is touched.
  checkBackendUrl(url_);
  if (key_.empty()) throw ConfigurationError("the backend key is empty", 0);
  if (!store_) store_ = std::make_unique<MemorySessionStore>();
  try {
    // No lock is needed here, because the worker that shares the tokens is started only further
    // down.
    if (auto stored = store_->load()) {
      Session session = Session::fromStored(*stored);
      tokens_->session = session;
      // Turns the stored wall-clock expiry into a steady deadline. With expiresAt 600 seconds
      // ahead of unixNow the deadline is 600 seconds from now. If it passed 50 seconds ago the
      // deadline lies in the past, and the first use renews the token.
      tokens_->deadline = now() + std::chrono::seconds(session.expiresAt - options_.unixNow());
    }
  } catch (const SessionStoreError& error) {
    // The client then starts signed out, but the stored item is left alone and may be readable in
    // the next run.
    warn(std::string("The saved session could not be read from the keyring: ") + error.what());
  } catch (const ResponseError&) {
    warn("The saved session was damaged and has been removed; sign in again.");
    try {
      store_->clear();
    } catch (const SessionStoreError&) {
    }
  }
  worker_ = std::make_unique<SerialWorker>();
  // Comes after the worker because it takes the worker's stopping() value.
  transport_ =
      std::make_unique<HttpTransport>(options_.connectTimeout, options_.requestTimeout, worker_->stopping());
}

// Needed because members are destroyed in reverse order of declaration, which would take
// transport_ down before worker_.
BackendClient::~BackendClient() {
  // The worker goes first: its running task may still use the transport and the tokens.
  worker_.reset();
}

std::optional<Session> BackendClient::currentSession() const {
  std::lock_guard lock(mutex_);
  return tokens_->session;
}

int BackendClient::onAuthEvent(AuthListener listener) {
  // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer
  // listener.
  int id = ++listeners_->next;
  listeners_->byId[id] = std::move(listener);
  return id;
}

void BackendClient::removeAuthListener(int id) { listeners_->byId.erase(id); }

void BackendClient::emit(AuthEvent event, std::optional<Session> session) {
  // The posted function may run after the client is destroyed. The weak pointer then yields
  // nothing and the event is dropped.
  std::weak_ptr<Listeners> listeners = listeners_;
  postToMain_([listeners, event, session = std::move(session)] {
    auto alive = listeners.lock();
    if (!alive) return;
    // A listener may add or remove listeners while it runs.
    auto current = alive->byId;
    // The loop walks the copy, so a listener removed by an earlier one in this round still gets
    // this event, and one added now waits for the next.
    for (auto& [id, listener] : current) listener(event, session);
  });
}

std::chrono::steady_clock::time_point BackendClient::now() const { return options_.steadyNow(); }

void BackendClient::warn(const std::string& message) const {
  if (options_.warn) options_.warn(message);
}

HttpRequest BackendClient::buildRequest(Service service, const std::string& method, const std::string& path,
                                        std::optional<std::string> body) const {
  HttpRequest request;
  request.method = method;
  request.url = url_ + (service == Service::auth ? "/auth/v1" : "/rest/v1") + path;
  request.headers = {"apikey: " + key_, "Accept: application/json", "X-Client-Info: melliwax-backend/1"};
  // The dated error shape names its code in one field for every failure.
  if (service == Service::auth) request.headers.push_back("X-Supabase-Api-Version: 2024-01-01");
  request.body = std::move(body);
  return request;
}

// Returns the last reply whatever its status, so callers must check it. With the default three
// attempts the waits are 200 and then 400 milliseconds, and the third reply or network failure is
// final.
HttpResponse BackendClient::send(HttpRequest request, bool idempotent) {
  auto delay = options_.retryDelay;
  for (int attempt = 1;; ++attempt) {
    bool last = !idempotent || attempt >= options_.attempts;
    try {
      HttpResponse response = transport_->perform(request);
      // 409 "conflict" is the account service asking to renew a session again a moment later;
      // a table's 409 is a duplicate key that no repetition cures.
      bool busy = response.status == 429 ||
                  (response.status == 409 && response.header("x-sb-error-code") == "conflict");
      if (last || !(isTransient(response.status) || busy)) return response;
    } catch (const NetworkError&) {
      if (last || worker_->stopping()) throw;
    }
    if (!worker_->pause(delay)) throw NetworkError("the request was cancelled", false);
    delay *= 2;
  }
}

HttpResponse BackendClient::sendAnonymous(const std::string& method, const std::string& path,
                                          std::optional<std::string> body, bool idempotent) {
  return send(buildRequest(Service::auth, method, path, std::move(body)), idempotent);
}

// Makes at most two rounds, the second with a renewed token, and each round goes through send with
// its own repeats. The body is copied per round so that the second still has it.
HttpResponse BackendClient::sendSignedIn(Service service, const std::string& method, const std::string& path,
                                         std::optional<std::string> body, std::vector<std::string> headers,
                                         bool idempotent) {
  auto attempt = [&](const std::optional<std::string>& token) {
    HttpRequest built = buildRequest(service, method, path, body);
    built.headers.insert(built.headers.end(), headers.begin(), headers.end());
    if (token) built.headers.push_back("Authorization: Bearer " + *token);
    return send(std::move(built), idempotent);
  };
  // Tables open to everyone (usage events) are written without an account.
  if (service == Service::rest && !currentSession()) return attempt(std::nullopt);
  // For the account service without a session this throws "session_missing" before anything is
  // sent.
  HttpResponse response = attempt(freshAccessToken());
  bool rejected = false;
  if (service == Service::rest) {
    // A 401 alone is not enough. "PGRST301" speaks of the token and leads to a renewal, while
    // "42501" is a missing permission that a new token would not cure.
    rejected = response.status == 401 &&
               (restCodeOf(response).starts_with("PGRST30") ||
                response.header("www-authenticate").find("invalid_token") != std::string::npos);
  } else if (response.status == 403) {
    try {
      // Rethrown only to look at its type and code. AuthError must be caught before its base class
      // BackendError, or the code would be out of reach.
      std::rethrow_exception(authErrorOf(response));
    } catch (const AuthError& error) {
      rejected = error.code() == "bad_jwt";
    } catch (const BackendError&) {
    }
  }
  // Even a request that is not idempotent goes on to the second round, since the first was turned
  // away for its token.
  if (!rejected) return response;
  // The server no longer takes the token before its time (its clock runs ahead, or the session
  // was renewed elsewhere): renew once and try once more.
  return attempt(refreshTokens(true).accessToken);
}

std::string BackendClient::freshAccessToken() {
  std::optional<Session> session;
  std::chrono::steady_clock::time_point deadline;
  {
    // Session and deadline are copied under one lock so that they belong together.
    std::lock_guard lock(mutex_);
    session = tokens_->session;
    deadline = tokens_->deadline;
  }
  if (!session) throw AuthError("session_missing", "Auth session missing!", 0);
  // With the default margin of 90 seconds, a token with 120 left is returned as it is. One with 60
  // left is renewed, and refreshTokens may still fall back to it if that fails.
  if (deadline - now() >= options_.refreshMargin) return session->accessToken;
  return refreshTokens(false).accessToken;
}

Session BackendClient::refreshTokens(bool renewalRequired) {
  std::optional<Session> current;
  std::chrono::steady_clock::time_point deadline;
  {
    std::lock_guard lock(mutex_);
    current = tokens_->session;
    deadline = tokens_->deadline;
  }
  if (!current) throw AuthError("session_missing", "Auth session missing!", 0);
  // Decides whether a failure may be covered by the current token. With 60 seconds left and no
  // renewal required, failures below only warn and return the old session. When renewal is
  // required they are thrown, whatever time is left.
  bool stillValid = !renewalRequired && now() < deadline;
  HttpResponse response;
  try {
    // Must not go through sendSignedIn, which would ask for a fresh token and end up here again.
    response = sendAnonymous("POST", "/token?grant_type=refresh_token",
                             json{{"refresh_token", current->refreshToken}}.dump(), true);
  } catch (const NetworkError& error) {
    if (!stillValid) throw;
    warn(std::string("The session could not be renewed (") + error.what() + "); the current token is used.");
    return *current;
  }
  if (response.status != 200) {
    auto error = authErrorOf(response);
    try {
      std::rethrow_exception(error);
    } catch (const AuthError& refused) {
      // While the current token still works, even a dead refresh token does not sign the user out.
      // That happens when a later renewal is refused after the deadline.
      if (isDeadSession(refused.code()) && !stillValid) {
        dropSession();
        emit(AuthEvent::signedOut, std::nullopt);
      }
    } catch (const BackendError&) {
    }
    if (stillValid) {
      warn("The session could not be renewed; the current token is used until it expires.");
      return *current;
    }
    std::rethrow_exception(error);
  }
  Session renewed;
  try {
    // A body that is not JSON reaches fromReply as a discarded value, so it is handled as a
    // ResponseError below and not as a json exception.
    renewed = Session::fromReply(json::parse(response.body, nullptr, false), options_.unixNow());
  } catch (const ResponseError&) {
    if (!stillValid) throw;
    warn("The session renewal got an unreadable reply; the current token is used.");
    return *current;
  }
  adopt(renewed);
  emit(AuthEvent::tokenRefreshed, renewed);
  return renewed;
}

void BackendClient::adopt(const Session& session) {
  {
    std::lock_guard lock(mutex_);
    tokens_->session = session;
    // Counts from the lifetime, not from expiresAt, so a wrong desktop clock does no harm: 3600
    // gives a deadline one hour from now.
    tokens_->deadline = now() + std::chrono::seconds(session.expiresIn);
  }
  // Runs after the lock is released, so a slow keyring does not hold up currentSession on the main
  // thread.
  persist(session);
}

void BackendClient::dropSession() {
  {
    std::lock_guard lock(mutex_);
    // The old deadline stays behind, which is harmless because readers check for a session first.
    tokens_->session.reset();
  }
  persist(std::nullopt);
}

std::optional<Session> BackendClient::adoptUser(const User& user) {
  std::optional<Session> session;
  {
    std::lock_guard lock(mutex_);
    if (!tokens_->session) return std::nullopt;
    // Only the user changes; the tokens and their deadline stay valid.
    tokens_->session->user = user;
    session = tokens_->session;
  }
  persist(session);
  return session;
}

// A store failure is warned about but not thrown, so a sign-in or renewal still succeeds with the
// session in memory.
void BackendClient::persist(const std::optional<Session>& session) {
  try {
    if (session)
      store_->save(session->serialize());
    else
      store_->clear();
    return;
  } catch (const SessionStoreError& error) {
    warn(std::string("The session could not be written to the keyring (") + error.what() +
         "); it is kept for this run only.");
  }
  // A stale item would hold a refresh token the server has already replaced.
  try {
    store_->clear();
  } catch (const SessionStoreError&) {
  }
}

}  // namespace melliwax::backend
