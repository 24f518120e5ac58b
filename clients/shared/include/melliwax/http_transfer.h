// One HTTP exchange over libcurl as every part of melliwax speaks it: only http and https,
// redirects never followed, the certificate and the host name always verified, no signals, and a
// JSON body sent without waiting for a 100 Continue. The caller checks the address first
// (url_check.h) and turns a TransferError into its own error type and text.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "melliwax/curl_library.h"

namespace melliwax::clients {

struct TransferRequest {
  std::string method = "GET";
  std::string url{};
  std::vector<std::string> headers{};  // "Name: value"
  // Labelled application/json unless `headers` name a Content-Type of their own.
  std::optional<std::string> body{};
  std::chrono::milliseconds connectTimeout{0};  // libcurl's own limit when 0
  std::chrono::milliseconds totalTimeout{0};    // none when 0
  // A transfer that brings no byte for this long fails (none when 0).
  std::chrono::seconds stallTimeout{0};
  // Once this is true the transfer stops with CURLE_ABORTED_BY_CALLBACK.
  const std::atomic<bool>* cancelled = nullptr;
  // Takes the body of a 200 answer as it arrives; the body of any other answer is collected.
  std::function<void(std::string_view)> onOkBody{};
  bool collectHeaders = false;
};

struct TransferResponse {
  int status = 0;
  std::string body;  // empty when the answer went to `onOkBody`
  // The final answer's headers, names in lower case; filled only with `collectHeaders`.
  std::map<std::string, std::string> headers;
};

// No complete answer came; `code` says why (CURLE_ABORTED_BY_CALLBACK once cancelled,
// CURLE_OPERATION_TIMEDOUT for a time limit or a stall, ...).
class TransferError : public std::runtime_error {
 public:
  explicit TransferError(CURLcode code)
      : std::runtime_error(curlLibrary().easy_strerror(code)), code_(code) {}
  CURLcode code() const { return code_; }

 private:
  CURLcode code_;
};

// A libcurl handle, used by one thread at a time. Kept for several requests it keeps their
// connections, so consecutive requests to one host share one connection.
class CurlHandle {
 public:
  // Throws TransferError(CURLE_FAILED_INIT), or std::runtime_error when libcurl cannot be loaded.
  CurlHandle();
  ~CurlHandle();
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;

  // Any HTTP status is an answer. Throws TransferError, or what `onOkBody` threw.
  TransferResponse perform(const TransferRequest& request);

 private:
  CURL* curl_;
};

}  // namespace melliwax::clients
