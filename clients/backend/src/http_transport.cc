#include "http_transport.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "backend/backend_error.h"
#include "url_policy.h"

namespace melliwax::backend {

namespace {

size_t collectBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* target) {
  auto& headers = *static_cast<std::map<std::string, std::string>*>(target);
  std::string line(data, size * count);
  // A new status line starts the headers of another response (after a 100 Continue).
  if (line.rfind("HTTP/", 0) == 0) headers.clear();
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r\n");
    headers[name] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  return size * count;
}

int stopWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

std::string describe(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "the backend's host name could not be resolved";
    case CURLE_COULDNT_CONNECT:
      return "the backend could not be reached";
    case CURLE_OPERATION_TIMEDOUT:
      return "the backend did not answer in time";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
      return "the secure connection to the backend was refused (certificate or TLS failure)";
    case CURLE_ABORTED_BY_CALLBACK:
      return "the request was cancelled";
    default:
      return std::string("the connection to the backend failed: ") + curl_easy_strerror(code);
  }
}

}  // namespace

std::string HttpResponse::header(const std::string& lowerCaseName) const {
  auto found = headers.find(lowerCaseName);
  return found == headers.end() ? "" : found->second;
}

HttpTransport::HttpTransport(std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds requestTimeout, const std::atomic<bool>& cancelled)
    : curl_(curl_easy_init()),
      connectTimeout_(connectTimeout),
      requestTimeout_(requestTimeout),
      cancelled_(cancelled) {
  if (!curl_) throw std::runtime_error("libcurl could not be initialised");
}

HttpTransport::~HttpTransport() { curl_easy_cleanup(curl_); }

HttpResponse HttpTransport::perform(const HttpRequest& request) {
  checkBackendUrl(request.url);
  // Reset keeps the connection cache, so consecutive requests reuse one connection.
  curl_easy_reset(curl_);
  HttpResponse response;
  curl_easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeout_.count()));
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &response.headers);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &cancelled_);

  curl_slist* rawHeaders = nullptr;
  for (const auto& header : request.headers) rawHeaders = curl_slist_append(rawHeaders, header.c_str());
  if (request.body) {
    // Without an explicit type libcurl would label the body as a form, and the REST layer
    // would read it as one.
    rawHeaders = curl_slist_append(rawHeaders, "Content-Type: application/json");
    rawHeaders = curl_slist_append(rawHeaders, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(rawHeaders, curl_slist_free_all);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headerList.get());
  if (!request.body) curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  if (request.method != (request.body ? "POST" : "GET"))
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.method.c_str());

  CURLcode code = curl_easy_perform(curl_);
  if (code != CURLE_OK) throw NetworkError(describe(code), code == CURLE_OPERATION_TIMEDOUT);
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

}  // namespace melliwax::backend
