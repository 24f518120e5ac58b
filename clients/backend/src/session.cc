/*
 * Converts users and sessions between JSON and their structs, for server replies as well as the
 * stored form. A stored session is read by the same path as a reply, so what serialize writes must
 * satisfy fromReply. A missing id, token or lifetime raises ResponseError with status 0, while
 * other absent fields stay empty.
 */
#include "backend/session.h"

#include "backend/backend_error.h"

namespace melliwax::backend {

using nlohmann::json;

namespace {

// A value of the wrong type counts as missing, so callers need no type checks of their own.
std::string textOr(const json& object, const char* key, std::string fallback = {}) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

}  // namespace

User User::fromJson(const json& object) {
  if (!object.is_object() || textOr(object, "id").empty())
    throw ResponseError("the server's reply holds no user", 0);
  User user;
  user.id = textOr(object, "id");
  user.email = textOr(object, "email");
  user.createdAt = textOr(object, "created_at");
  if (auto confirmed = textOr(object, "email_confirmed_at"); !confirmed.empty())
    user.emailConfirmedAt = confirmed;
  auto metadata = object.find("user_metadata");
  if (metadata != object.end() && metadata->is_object()) user.metadata = *metadata;
  return user;
}

json User::toJson() const {
  json object = {{"id", id}, {"email", email}, {"created_at", createdAt}, {"user_metadata", metadata}};
  if (emailConfirmedAt) object["email_confirmed_at"] = *emailConfirmedAt;
  return object;
}

Session Session::fromReply(const json& reply, std::int64_t unixNow) {
  if (!reply.is_object()) throw ResponseError("the server's reply holds no session", 0);
  Session session;
  session.accessToken = textOr(reply, "access_token");
  session.refreshToken = textOr(reply, "refresh_token");
  auto expiresIn = reply.find("expires_in");
  if (session.accessToken.empty() || session.refreshToken.empty() || expiresIn == reply.end() ||
      !expiresIn->is_number_integer() || expiresIn->get<std::int64_t>() <= 0)
    throw ResponseError("the server's reply holds no session", 0);
  session.expiresIn = expiresIn->get<std::int64_t>();
  auto expiresAt = reply.find("expires_at");
  // The server's own expiry wins. Otherwise it is computed: unixNow 1000 and expires_in 3600 give
  // 4600.
  session.expiresAt = expiresAt != reply.end() && expiresAt->is_number_integer()
                          ? expiresAt->get<std::int64_t>()
                          : unixNow + session.expiresIn;
  // A missing user becomes null, which User::fromJson refuses, so no session exists without a
  // user.
  session.user = User::fromJson(reply.value("user", json()));
  return session;
}

std::string Session::serialize() const {
  return json{{"access_token", accessToken}, {"refresh_token", refreshToken}, {"expires_at", expiresAt},
              {"expires_in", expiresIn},     {"token_type", "bearer"},        {"user", user.toJson()}}
      .dump();
}

Session Session::fromStored(const std::string& text) {
  json stored = json::parse(text, nullptr, false);
  // A missing expires_at must be refused here, because fromReply gets 0 as the current time and
  // would compute an expiry of 3600 from a lifetime of 3600, long past.
  if (stored.is_discarded() || !stored.is_object() || !stored.contains("expires_at"))
    throw ResponseError("the stored session is damaged", 0);
  return fromReply(stored, 0);
}

}  // namespace melliwax::backend
