/*
 * Posts one feedback entry as JSON to an endpoint fixed at construction and turns the web response
 * into plain success or failure for the callback. submit() asks the platform source for its text
 * at each call. For the shared instance that is linuxPlatformName(), which reads os-release and
 * has the name picked out and unquoted.
 */
#include "services/feedback_service.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "utils/app_config.h"

namespace melliwax {

namespace {

// Without this, a base URL ending in a slash would give a double slash before the API path.
std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// A value of os-release: quoted with " or ', or bare; backslash escapes the next character.
std::string unquoted(const std::string& value) {
  // Text without a matching pair of quotes is returned as it is, backslashes included; the size
  // check stops a lone quote from counting as both ends.
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
    return value;
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    // The bound keeps the closing quote from being taken as an escaped character; a backslash
    // directly before it stays in the text.
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

}  // namespace

FeedbackService& FeedbackService::instance() {
  static FeedbackService service(AppConfig::dashboardUrl(), AppConfig::applicationId(), &linuxPlatformName);
  return service;
}

FeedbackService::FeedbackService(std::string dashboardBaseUrl, std::string bundleIdentifier,
                                 PlatformSource platform, Fetch fetch)
    : endpoint_(withoutTrailingSlashes(std::move(dashboardBaseUrl)) + "/api/v1/feedback"),
      bundleIdentifier_(std::move(bundleIdentifier)),
      platform_(std::move(platform)),
      fetch_(std::move(fetch)) {}

void FeedbackService::submit(const std::string& description, const std::string& email,
                             backend::Callback<void> done) {
  // The members go out in this order, as the dashboard documents them.
  nlohmann::ordered_json body{{"bundle_identifier", bundleIdentifier_},
                              {"description", description},
                              {"email", email},
                              {"platform", platform_()}};
  WebRequest request{"POST",
                     endpoint_,
                     {"Content-Type: application/json", "Accept: application/json"},
                     body.dump(),
                     kTimeout};
  fetch_(std::move(request), [done = std::move(done)](backend::Outcome<WebResponse> outcome) {
    if (!outcome.ok()) {
      done(backend::Outcome<void>::failure(outcome.error()));
      return;
    }
    const int status = outcome.value().status;
    // A response alone is not success: 201 passes, while 404 becomes an exception carrying that
    // status.
    if (status >= 200 && status <= 299) {
      done(backend::Outcome<void>::success());
    } else {
      done(backend::Outcome<void>::failure(std::make_exception_ptr(FeedbackSubmissionException(status))));
    }
  });
}

std::string prettyNameOfOsRelease(const std::string& osRelease) {
  std::istringstream lines(osRelease);
  for (std::string line; std::getline(lines, line);) {
    // The key has to begin the line, so a commented-out entry is passed over; the 12 below is the
    // key's length with its equals sign.
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    const std::string name = unquoted(line.substr(12));
    // An empty name does not end the search; a later line may still supply one.
    if (!name.empty()) return name;
  }
  return "Linux";
}

std::string linuxPlatformName() {
  // The first file that opens decides, even if it holds no name; the second is tried only when the
  // first cannot be opened.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    return prettyNameOfOsRelease(text.str());
  }
  return "Linux";
}

}  // namespace melliwax
