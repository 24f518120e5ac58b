#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace melliwax::sync {

// No complete answer came: refused address, connection failure, cut or stalled transfer.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpRequestSpec {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;   // a POST with Content-Type: application/json when set
  std::chrono::milliseconds connectTimeout{10'000};
  // A transfer that brings no byte for this long fails (none for 0).
  std::chrono::seconds stallTimeout{0};
  // The whole request, for requests that are not streams (none for 0).
  std::chrono::milliseconds totalTimeout{0};
};

struct HttpResult {
  int status = 0;
  std::string body;  // the body of an answer other than 200, or of any answer without `onBody`
};

// Performs one request on the calling thread with its own libcurl handle: certificates are
// always verified, redirects never followed, and only https or plain http to this machine's
// loopback is spoken. The body of a 200 answer goes to `onBody` as it arrives, when given.
// Returns early (with a TransportError) once `cancelled` is set.
HttpResult performRequest(const HttpRequestSpec& spec, const std::atomic<bool>& cancelled,
                          const std::function<void(std::string_view)>& onBody = {});

}  // namespace melliwax::sync
