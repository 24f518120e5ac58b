/*
 * Builds and checks signed tokens of three base64url parts joined by dots: header, claims and
 * signature. Checking goes from form to algorithm to signature, and only then to the claims'
 * content and expiry, so claims reach the caller only after the signature has matched.
 */
#include "jwt.h"

#include "crypto.h"

namespace devbackend {

std::string signJwt(const nlohmann::json& claims, const std::string& secret) {
  std::string head = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64UrlEncode(claims.dump());
  // The signature covers the encoded text of both parts including the dot, and verifyJwt computes
  // it over the same stretch of the token.
  std::string input = head + "." + body;
  return input + "." + base64UrlEncode(hmacSha256(secret, input));
}

JwtCheck verifyJwt(const std::string& token, const std::string& secret, long long now) {
  auto first = token.find('.');
  // Exactly two dots are required: "a.b" has no second one and "a.b.c.d" has a third, so both are
  // malformed.
  auto second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    return {JwtStatus::kMalformed, {}};
  }
  std::string headBytes, bodyBytes, signature;
  if (!base64UrlDecode(token.substr(0, first), headBytes) ||
      !base64UrlDecode(token.substr(first + 1, second - first - 1), bodyBytes) ||
      !base64UrlDecode(token.substr(second + 1), signature)) {
    return {JwtStatus::kMalformed, {}};
  }
  auto header = nlohmann::json::parse(headBytes, nullptr, false);
  auto claims = nlohmann::json::parse(bodyBytes, nullptr, false);
  if (!header.is_object() || !claims.is_object()) return {JwtStatus::kMalformed, {}};
  // The algorithm is fixed here, never taken from the token: "none" and others are refused.
  if (header.value("alg", "") != "HS256") return {JwtStatus::kBadSignature, {}};
  // The HMAC runs over the text as received, not over re-encoded JSON, so key order and spacing in
  // the claims cannot change the result.
  if (!constantTimeEquals(signature, hmacSha256(secret, token.substr(0, second)))) {
    return {JwtStatus::kBadSignature, {}};
  }
  // A good signature is not enough: exp must be an integer and sub a string, or the token counts
  // as malformed.
  if (!claims.contains("exp") || !claims["exp"].is_number_integer() || !claims.contains("sub") ||
      !claims["sub"].is_string()) {
    return {JwtStatus::kMalformed, {}};
  }
  if (claims["exp"].get<long long>() <= now) return {JwtStatus::kExpired, claims};
  return {JwtStatus::kValid, claims};
}

}  // namespace devbackend
