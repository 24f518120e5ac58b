// The one rule for the addresses the clients send tokens to: https anywhere, plain http only to
// this machine's loopback (127.0.0.0/8, ::1, localhost), no user part. Header-only, so each
// client reports a refusal with its own error type.
#pragma once

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <string>

namespace melliwax::clients {

namespace url_check_detail {

inline std::string part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
  std::string text = value;
  curl_free(value);
  return text;
}

inline bool isLoopback(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace url_check_detail

// Why `url` may not be used, or an empty text when it may.
inline std::string refusalOf(const std::string& url, const std::string& what) {
  using namespace url_check_detail;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return "the " + what + " address is not a valid URL";
  const std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
  const std::string host = part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) return "the " + what + " address names no host";
  // Parsers disagree on where the host of http://a\@b is; a service address has no user part.
  if (!part(parsed.get(), CURLUPART_USER).empty() || !part(parsed.get(), CURLUPART_PASSWORD).empty())
    return "the " + what + " address must not hold a user name or password";
  if (scheme == "https") return {};
  if (scheme == "http" && isLoopback(host)) return {};
  if (scheme == "http") return "plain http is allowed only to this machine; use https for " + host;
  return "the " + what + " address must use https";
}

}  // namespace melliwax::clients
