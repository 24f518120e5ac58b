/*
 * Turns a failed HTTP reply into an exception object without throwing it, so the caller decides
 * when to raise it. Both public builders parse the body in the non-throwing mode, give a
 * ResponseError when it is not a JSON object, and rule out the gateway's refusal before they read
 * their own fields. That order matters: a gateway refusal also carries a message and would
 * otherwise pass as an ordinary account or table error.
 */
#include "error_reply.h"

#include <nlohmann/json.hpp>

#include "backend/backend_error.h"

namespace melliwax::backend {

using nlohmann::json;

namespace {

std::string textOf(const json& body, const char* key) {
  auto found = body.find(key);
  return found != body.end() && found->is_string() ? found->get<std::string>() : "";
}

// Details and hint are usually text or null, now and then another JSON value.
std::string looseTextOf(const json& body, const char* key) {
  // A value that is neither text nor null is kept as its JSON source, so an object such as {"a":1}
  // stays readable in the error.
  auto found = body.find(key);
  if (found == body.end() || found->is_null()) return "";
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// The order of the keys is their priority; a key with an empty or non-text value is passed over
// like a missing one.
std::string firstText(const json& body, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (auto text = textOf(body, key); !text.empty()) return text;
  return "";
}

std::exception_ptr unreadable(const HttpResponse& response) {
  return std::make_exception_ptr(ResponseError(
      "unexpected reply from the server (HTTP " + std::to_string(response.status) + ")", response.status));
}

// The API gateway refuses a missing or wrong key with a message and a hint and nothing else.
bool isGatewayRefusal(const HttpResponse& response, const json& body) {
  // A code in the body or the header shows that a service behind the gateway answered, so such a
  // 401 stays an AuthError or RestError.
  return response.status == 401 && !body.contains("code") && !body.contains("error_code") &&
         !body.contains("msg") && !body.contains("error") && response.header("x-sb-error-code").empty();
}

}  // namespace

bool isTransient(int status) { return (status >= 500 && status <= 504) || (status >= 520 && status <= 530); }

std::exception_ptr authErrorOf(const HttpResponse& response) {
  json body = json::parse(response.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return unreadable(response);
  if (isGatewayRefusal(response, body))
    return std::make_exception_ptr(
        ConfigurationError("the backend refused the app's key: " + textOf(body, "message"), response.status));

  std::string code;
  // Dates in this form sort correctly as text, and a missing header reads as empty, which sorts
  // below them. Without the header `error_code` is tried before `code`; a numeric `code` is
  // skipped because textOf takes only strings.
  if (response.header("x-supabase-api-version") >= "2024-01-01") code = textOf(body, "code");
  if (code.empty()) code = textOf(body, "error_code");
  if (code.empty()) code = textOf(body, "code");
  if (code.empty()) code = response.header("x-sb-error-code");
  if (code.empty()) code = textOf(body, "error");
  std::string message = firstText(body, {"msg", "message", "error_description", "error"});
  if (message.empty())
    message = "the account service refused the request (HTTP " + std::to_string(response.status) + ")";

  std::vector<std::string> reasons;
  auto weak = body.find("weak_password");
  // Indexing a missing `reasons` adds a null to this local body, which is_array then rejects.
  if (weak != body.end() && weak->is_object() && (*weak)["reasons"].is_array()) {
    for (const auto& reason : (*weak)["reasons"])
      if (reason.is_string()) reasons.push_back(reason.get<std::string>());
    if (code.empty()) code = "weak_password";
  }
  return std::make_exception_ptr(AuthError(code, message, response.status, std::move(reasons)));
}

std::exception_ptr restErrorOf(const HttpResponse& response) {
  json body = json::parse(response.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return unreadable(response);
  if (isGatewayRefusal(response, body))
    return std::make_exception_ptr(
        ConfigurationError("the backend refused the app's key: " + textOf(body, "message"), response.status));
  std::string message = textOf(body, "message");
  if (message.empty())
    message = "the server refused the request (HTTP " + std::to_string(response.status) + ")";
  return std::make_exception_ptr(RestError(textOf(body, "code"), message, response.status,
                                           looseTextOf(body, "details"), looseTextOf(body, "hint")));
}

}  // namespace melliwax::backend
