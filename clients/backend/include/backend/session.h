#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace melliwax::backend {

struct User {
  std::string id;
  std::string email;
  std::string createdAt;                               // ISO-8601 text as the server sent it
  std::optional<std::string> emailConfirmedAt;         // none while the address is unconfirmed
  nlohmann::json metadata = nlohmann::json::object();  // "display_name" and whatever else was set

  // Throws ResponseError when the object lacks an id.
  static User fromJson(const nlohmann::json& object);
  nlohmann::json toJson() const;
};

struct Session {
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAt = 0;  // seconds since the epoch, server clock
  std::int64_t expiresIn = 0;  // seconds the access token was valid for when issued
  User user;

  // A session reply of the account service; `unixNow` fills `expiresAt` when the reply lacks it.
  // Throws ResponseError when a token, the lifetime or the user is missing.
  static Session fromReply(const nlohmann::json& reply, std::int64_t unixNow);
  // The form kept between runs, and back; `fromStored` throws ResponseError on a damaged value.
  std::string serialize() const;
  static Session fromStored(const std::string& text);
};

}  // namespace melliwax::backend
