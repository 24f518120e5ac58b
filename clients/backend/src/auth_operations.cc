// The account operations of BackendClient, under /auth/v1.
#include "backend/backend_client.h"
#include "backend/backend_error.h"
#include "client_tasks.h"
#include "error_reply.h"
#include "http_transport.h"

namespace melliwax::backend {

using nlohmann::json;

namespace {

// Reads a reply that must carry JSON. A status outside 200 to 299 becomes the exception built by
// authErrorOf, thrown before the body is parsed here. Parsing runs with exceptions off, so an
// empty or broken body comes back as a discarded value and ends as a ResponseError instead of a
// json exception.
json bodyOf(const HttpResponse& response) {
  if (response.status < 200 || response.status >= 300) std::rethrow_exception(authErrorOf(response));
  json body = json::parse(response.body, nullptr, false);
  if (body.is_discarded())
    throw ResponseError("unexpected reply from the server (HTTP " + std::to_string(response.status) + ")",
                        response.status);
  return body;
}

// For calls whose reply body is not used: bodyOf would turn an empty 200 reply into an error.
void expectSuccess(const HttpResponse& response) {
  if (response.status < 200 || response.status >= 300) std::rethrow_exception(authErrorOf(response));
}

}  // namespace

void BackendClient::signInWithPassword(const std::string& email, const std::string& password,
                                       Callback<Session> done) {
  // The task runs later on the worker thread, when the caller's strings may be gone, so it
  // captures copies of them.
  run<Session>(
      [this, email, password] {
        // False means one attempt only: send repeats nothing that is not marked idempotent.
        auto response = sendAnonymous("POST", "/token?grant_type=password",
                                      json{{"email", email}, {"password", password}}.dump(), false);
        Session session = Session::fromReply(bodyOf(response), options_.unixNow());
        // The session is stored before the event is posted, so a listener that asks currentSession
        // does not see the state from before the sign-in.
        adopt(session);
        emit(AuthEvent::signedIn, session);
        return session;
      },
      std::move(done));
}

void BackendClient::signUp(const std::string& email, const std::string& password, const json& metadata,
                           Callback<SignUpResult> done) {
  run<SignUpResult>(
      [this, email, password, metadata] {
        json request = {{"email", email}, {"password", password}};
        if (!metadata.is_null()) request["data"] = metadata;
        json body = bodyOf(sendAnonymous("POST", "/signup", request.dump(), false));
        // Without an access token the reply is the user object itself, and the result has no
        // session. Nothing is stored and no event is sent in that case.
        if (!body.is_object() || !body.contains("access_token"))
          return SignUpResult{User::fromJson(body), {}};
        Session session = Session::fromReply(body, options_.unixNow());
        adopt(session);
        emit(AuthEvent::signedIn, session);
        return SignUpResult{session.user, session};
      },
      std::move(done));
}

void BackendClient::requestEmailCode(const std::string& email, bool createUser, const json& metadata,
                                     Callback<void> done) {
  run<void>(
      [this, email, createUser, metadata] {
        json request = {{"email", email}, {"create_user", createUser}};
        // Null metadata leaves "data" out of the request, while an empty object is still sent.
        if (!metadata.is_null()) request["data"] = metadata;
        expectSuccess(sendAnonymous("POST", "/otp", request.dump(), false));
      },
      std::move(done));
}

void BackendClient::verifyCode(const std::string& email, const std::string& code, CodeType type,
                               Callback<Session> done) {
  run<Session>(
      [this, email, code, type] {
        json request = {
            {"type", type == CodeType::email ? "email" : "recovery"}, {"email", email}, {"token", code}};
        Session session = Session::fromReply(bodyOf(sendAnonymous("POST", "/verify", request.dump(), false)),
                                             options_.unixNow());
        adopt(session);
        // Both kinds of code store a full session, so after a recovery code updateUser can set the
        // new password at once. Only the event differs, which lets listeners tell a recovery from
        // an ordinary sign-in.
        emit(type == CodeType::email ? AuthEvent::signedIn : AuthEvent::passwordRecovery, session);
        return session;
      },
      std::move(done));
}

void BackendClient::requestPasswordReset(const std::string& email, Callback<void> done) {
  run<void>(
      [this, email] {
        expectSuccess(sendAnonymous("POST", "/recover", json{{"email", email}}.dump(), false));
      },
      std::move(done));
}

// Only reads: the user held in the current session stays as it was and no event is sent. Without a
// session the call fails with "session_missing" before any request.
void BackendClient::fetchUser(Callback<User> done) {
  run<User>(
      [this] { return User::fromJson(bodyOf(sendSignedIn(Service::auth, "GET", "/user", {}, {}, true))); },
      std::move(done));
}

void BackendClient::updateUser(const UserChanges& changes, Callback<User> done) {
  run<User>(
      [this, changes] {
        json request = json::object();
        // A field that is not set stays out of the request, so the server is sent only what the
        // caller wants changed.
        if (changes.password) request["password"] = *changes.password;
        if (changes.metadata) request["data"] = *changes.metadata;
        // A repeated password change would meet "same_password"; a metadata merge can be repeated.
        User user = User::fromJson(
            bodyOf(sendSignedIn(Service::auth, "PUT", "/user", request.dump(), {}, !changes.password)));
        // With no session left to hold the user there is no event, but the caller still receives
        // the user.
        if (auto session = adoptUser(user)) emit(AuthEvent::userUpdated, session);
        return user;
      },
      std::move(done));
}

void BackendClient::signOut(SignOutScope scope, Callback<void> done) {
  run<void>(
      [this, scope] {
        // This copy keeps the access token for the revocation below, since dropSession clears the
        // stored one.
        std::optional<Session> session = currentSession();
        // Signing out while signed out succeeds without a request or an event.
        if (!session) return;
        if (scope != SignOutScope::others) {
          dropSession();
          emit(AuthEvent::signedOut, std::nullopt);
        }
        const char* name = scope == SignOutScope::local    ? "local"
                           : scope == SignOutScope::global ? "global"
                                                           : "others";
        // Built by hand because sendSignedIn takes its token from the stored session, which is
        // already gone here for "local" and "global". It would fail with "session_missing" and the
        // revocation would not be sent.
        HttpRequest built =
            buildRequest(Service::auth, "POST", std::string("/logout?scope=") + name, std::string());
        built.headers.push_back("Authorization: Bearer " + session->accessToken);
        HttpResponse response = send(std::move(built), false);
        // A token the server no longer knows means the session is already gone there.
        if (response.status == 401 || response.status == 403 || response.status == 404) return;
        expectSuccess(response);
      },
      std::move(done));
}

void BackendClient::refreshSession(Callback<Session> done) {
  // True demands a real renewal: a failure is reported even when the current token still has time
  // left.
  run<Session>([this] { return refreshTokens(true); }, std::move(done));
}

void BackendClient::accessToken(Callback<std::string> done) {
  // Often needs no request, as freshAccessToken returns the stored token while enough of its
  // lifetime remains.
  run<std::string>([this] { return freshAccessToken(); }, std::move(done));
}

}  // namespace melliwax::backend
