/*
 * Writes JSON replies and reads the two request parts that handlers share, the JSON body and the
 * bearer token. The error senders build the shape a client expects and hand it to one common
 * sender, while the readers report bad input as an empty optional and leave the choice of error to
 * the caller.
 */
#include "http_util.h"

namespace devbackend {

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // The replace handler swaps invalid UTF-8 for a replacement character; with the default handler
  // dump would throw on it.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void sendAuthError(const httplib::Request& req, httplib::Response& res, int status, const std::string& code,
                   const std::string& message, const json& extra, AuthErrorShape shape) {
  if (shape == AuthErrorShape::kOAuth) {
    sendJson(res, status, {{"error", code}, {"error_description", message}});
    return;
  }
  if (shape == AuthErrorShape::kGateway) {
    sendJson(res, status, {{"message", message}, {"hint", "Answered by the API gateway."}});
    return;
  }
  // The extra members go in first, so the standard members below win when names clash. The forced
  // shapes above return without using them.
  json body = extra;
  std::string version = req.get_header_value("X-Supabase-Api-Version");
  // Dates written year first sort as text, so a string comparison is enough once the length and
  // dashes fit.
  bool dated = version.size() == 10 && version[4] == '-' && version[7] == '-' && version >= "2024-01-01";
  if (dated) {
    body["code"] = code;
    body["message"] = message;
    res.set_header("X-Supabase-Api-Version", "2024-01-01");
  } else {
    // The older shape carries the HTTP status as a number in code and the text code in error_code.
    body["code"] = status;
    body["error_code"] = code;
    body["msg"] = message;
  }
  res.set_header("x-sb-error-code", code);
  sendJson(res, status, body);
}

void sendRestError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                   const std::optional<std::string>& details, const std::optional<std::string>& hint) {
  json body = {{"code", code}, {"message", message}, {"details", nullptr}, {"hint", nullptr}};
  if (details) body["details"] = *details;
  if (hint) body["hint"] = *hint;
  res.set_header("Proxy-Status", "PostgREST; error=" + code);
  sendJson(res, status, body);
}

std::optional<json> parseJson(const std::string& body) {
  // With exceptions off, a failed parse yields a discarded value. The text "null" is valid JSON
  // and comes back as a JSON null, not as nothing.
  auto parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<std::string> bearerToken(const httplib::Request& req, bool acceptTokenScheme) {
  std::string header = req.get_header_value("Authorization");
  for (const std::string scheme : {"Bearer ", "Token "}) {
    if (scheme == "Token " && !acceptTokenScheme) continue;
    if (header.size() > scheme.size() && header.compare(0, scheme.size(), scheme) == 0) {
      std::string token = header.substr(scheme.size());
      // A blank inside the rest means more than one word, so the whole header is refused.
      if (token.find_first_of(" \t") != std::string::npos) return std::nullopt;
      return token;
    }
  }
  return std::nullopt;
}

}  // namespace devbackend
