// Reply helpers for the error shapes of the account and REST APIs.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace devbackend {

using nlohmann::json;

void sendJson(httplib::Response& res, int status, const json& body);

// Which shape account errors take. Clients also meet the OAuth shape of the token endpoint and
// the gateway's shape in front of it; tests force those on every account error.
enum class AuthErrorShape { kByVersion, kOAuth, kGateway };

// Account error: by default the 2024-01-01 shape when the request names that API version (echoed
// back), otherwise the legacy shape; both carry x-sb-error-code. A forced OAuth shape is
// {"error", "error_description"}, the gateway's {"message", "hint"}; neither has the header.
void sendAuthError(const httplib::Request& req, httplib::Response& res, int status, const std::string& code,
                   const std::string& message, const json& extra = json::object(),
                   AuthErrorShape shape = AuthErrorShape::kByVersion);

// REST error: code, message, details, hint (null when absent).
void sendRestError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                   const std::optional<std::string>& details = std::nullopt,
                   const std::optional<std::string>& hint = std::nullopt);

// The body as JSON, or nothing when it is not valid JSON.
std::optional<json> parseJson(const std::string& body);

// The bearer token of an Authorization header ("Bearer x"; "Token x" when allowed).
std::optional<std::string> bearerToken(const httplib::Request& req, bool acceptTokenScheme);

}  // namespace devbackend
