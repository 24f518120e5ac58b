// The one rule for the addresses the clients send tokens to: https anywhere, plain http only to
// this machine's loopback (127.0.0.0/8, ::1, localhost), no user part. Header-only, so each
// client reports a refusal with its own error type.
#pragma once

#include <arpa/inet.h>

#include <memory>
#include <optional>
#include <string>

#include "melliwax/curl_library.h"

namespace melliwax::clients {

namespace url_check_detail {

inline std::string part(const CurlLibrary& curl, CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl.url_get(url, which, &value, 0) != CURLUE_OK || !value) return {};
  std::string text = value;
  curl.free(value);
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

// The parts of an absolute address the rule looks at.
struct UrlParts {
  std::string scheme;
  std::string host;
  bool hasUser = false;  // a user name or a password
};

// None when `url` is not an absolute address that libcurl can parse.
inline std::optional<UrlParts> parseUrl(const std::string& url) {
  using url_check_detail::part;
  const CurlLibrary& curl = curlLibrary();
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> parsed(curl.url(), curl.url_cleanup);
  if (!parsed || curl.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return UrlParts{part(curl, parsed.get(), CURLUPART_SCHEME), part(curl, parsed.get(), CURLUPART_HOST),
                  !part(curl, parsed.get(), CURLUPART_USER).empty() ||
                      !part(curl, parsed.get(), CURLUPART_PASSWORD).empty()};
}

// Why `url` may not be used, or an empty text when it may.
inline std::string refusalOf(const std::string& url, const std::string& what) {
  const auto parsed = parseUrl(url);
  if (!parsed) return "the " + what + " address is not a valid URL";
  if (parsed->host.empty()) return "the " + what + " address names no host";
  // Parsers disagree on where the host of http://a\@b is; a service address has no user part.
  if (parsed->hasUser) return "the " + what + " address must not hold a user name or password";
  if (parsed->scheme == "https") return {};
  if (parsed->scheme == "http" && url_check_detail::isLoopback(parsed->host)) return {};
  if (parsed->scheme == "http")
    return "plain http is allowed only to this machine; use https for " + parsed->host;
  return "the " + what + " address must use https";
}

}  // namespace melliwax::clients
