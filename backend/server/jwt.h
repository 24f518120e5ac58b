// HS256 access tokens: issued by the account routes, checked by every route that needs a user.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace devbackend {

std::string signJwt(const nlohmann::json& claims, const std::string& secret);

enum class JwtStatus { kValid, kMalformed, kBadSignature, kExpired };

struct JwtCheck {
  JwtStatus status;
  nlohmann::json claims;  // set when the signature is good, also for an expired token
};

// Accepts only HS256 with a matching signature; `now` decides expiry (exp <= now is expired).
JwtCheck verifyJwt(const std::string& token, const std::string& secret, long long now);

}  // namespace devbackend
