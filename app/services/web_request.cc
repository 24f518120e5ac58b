#include "services/web_request.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

#include "utils/main_loop_post.h"

namespace melliwax {

namespace {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return "";
  std::string value(text);
  curl_free(text);
  return value;
}

// Only an address literal counts: "127.0.0.1.example.org" is a remote name.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

size_t collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

WebResponse perform(const WebRequest& request) {
  if (!isAllowedWebAddress(request.url)) throw WebAddressError("address not allowed: " + request.url);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw WebRequestError("the HTTP client could not start", false);
  WebResponse response;
  curl_slist* headers = nullptr;
  for (const auto& header : request.headers) headers = curl_slist_append(headers, header.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  if (request.body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    throw WebRequestError(curl_easy_strerror(result), result == CURLE_OPERATION_TIMEDOUT);
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

struct WebAddress {
  std::string scheme;
  std::string host;
};

// The scheme and host of an absolute address; none when it does not parse.
std::optional<WebAddress> parseWebAddress(const std::string& url) {
  CurlUrl parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  WebAddress address{urlPart(parsed.get(), CURLUPART_SCHEME), urlPart(parsed.get(), CURLUPART_HOST)};
  if (address.host.empty()) return std::nullopt;
  return address;
}

}  // namespace

bool isWebAddress(const std::string& url) {
  const auto address = parseWebAddress(url);
  return address && (address->scheme == "https" || address->scheme == "http");
}

bool isAllowedWebAddress(const std::string& url) {
  const auto address = parseWebAddress(url);
  return address &&
         (address->scheme == "https" || (address->scheme == "http" && isLoopbackHost(address->host)));
}

void sendWebRequest(WebRequest request, backend::Callback<WebResponse> done) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::thread([request = std::move(request), done = std::move(done)]() mutable {
    auto outcome = [&request] {
      try {
        return backend::Outcome<WebResponse>::success(perform(request));
      } catch (...) {
        return backend::Outcome<WebResponse>::failure(std::current_exception());
      }
    }();
    postToMainLoop([outcome = std::move(outcome), done = std::move(done)] { done(outcome); });
  }).detach();
}

}  // namespace melliwax
