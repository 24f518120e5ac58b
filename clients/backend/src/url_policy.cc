#include "url_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "backend/backend_error.h"

namespace melliwax::backend {

namespace {

std::string part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
  std::string text = value;
  curl_free(value);
  return text;
}

bool isLoopback(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

void checkBackendUrl(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    throw ConfigurationError("the backend address is not a valid URL", 0);
  std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
  std::string host = part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) throw ConfigurationError("the backend address names no host", 0);
  // Parsers disagree on where the host of http://a\@b is; a backend address has no user part.
  if (!part(parsed.get(), CURLUPART_USER).empty() || !part(parsed.get(), CURLUPART_PASSWORD).empty())
    throw ConfigurationError("the backend address must not hold a user name or password", 0);
  if (scheme == "https") return;
  if (scheme == "http" && isLoopback(host)) return;
  if (scheme == "http")
    throw ConfigurationError("plain http is allowed only to this machine; use https for " + host, 0);
  throw ConfigurationError("the backend address must use https", 0);
}

}  // namespace melliwax::backend
