#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/outcome.h"

namespace melliwax {

struct WebRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{15'000};
};

struct WebResponse {
  int status = 0;
  std::string body;
};

// No complete answer came: the address could not be reached, or the time limit passed.
class WebRequestError : public std::runtime_error {
 public:
  WebRequestError(const std::string& message, bool timedOut)
      : std::runtime_error(message), timedOut_(timedOut) {}
  bool timedOut() const { return timedOut_; }

 private:
  bool timedOut_;
};

// An address that may not be used: anything but https, or plain http to this machine's loopback.
class WebAddressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `url` is an absolute http or https address with a host.
bool isWebAddress(const std::string& url);

// Whether `url` may be requested: https to any host, http only to 127.0.0.0/8, ::1 or localhost,
// so nothing leaves the machine unencrypted; never with a user name or password. The clients'
// own address rule.
bool isAllowedWebAddress(const std::string& url);

// Sends the request on a thread of its own (certificates verified, redirects not followed) and
// hands the answer, or the error, to `done` on the GLib main loop. Any HTTP status is an answer.
void sendWebRequest(WebRequest request, backend::Callback<WebResponse> done);

}  // namespace melliwax
