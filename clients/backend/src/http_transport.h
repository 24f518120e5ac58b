#pragma once

#include <melliwax/http_transfer.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace melliwax::backend {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;   // sent with Content-Type: application/json
};

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lowerCaseName) const;
};

// One libcurl handle, used by one thread at a time, so consecutive requests share a connection.
// Every address goes through the loopback rule of url_policy before a byte is sent.
class HttpTransport {
 public:
  HttpTransport(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds requestTimeout,
                const std::atomic<bool>& cancelled);

  // Throws NetworkError when no complete answer came, ConfigurationError for a refused address.
  HttpResponse perform(const HttpRequest& request);

 private:
  clients::CurlHandle curl_;
  std::chrono::milliseconds connectTimeout_;
  std::chrono::milliseconds requestTimeout_;
  const std::atomic<bool>& cancelled_;
};

}  // namespace melliwax::backend
