#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "services/web_request.h"

namespace melliwax {

// The dashboard refused the feedback.
class FeedbackSubmissionException : public std::runtime_error {
 public:
  explicit FeedbackSubmissionException(int statusCode)
      : std::runtime_error("Feedback submission failed with HTTP " + std::to_string(statusCode) + "."),
        statusCode_(statusCode) {}
  int statusCode() const { return statusCode_; }

 private:
  int statusCode_;
};

// Sends a written suggestion or problem report to the product's dashboard as JSON. Nothing is
// kept on the device.
class FeedbackService {
 public:
  static constexpr std::chrono::seconds kTimeout{15};
  static constexpr std::size_t kDescriptionLimit = 2000;  // characters
  static constexpr std::size_t kEmailLimit = 254;         // characters

  using Fetch = std::function<void(WebRequest, backend::Callback<WebResponse>)>;
  // Gives the platform's display name; may be slow, so it is read for each report.
  using PlatformSource = std::function<std::string()>;

  static FeedbackService& instance();

  FeedbackService(std::string dashboardBaseUrl, std::string bundleIdentifier, PlatformSource platform,
                  Fetch fetch = &sendWebRequest);

  // Completes on the main loop: with success for a 2xx answer, FeedbackSubmissionException for
  // any other status, or the error of the request itself (time-out, no connection).
  void submit(const std::string& description, const std::string& email, backend::Callback<void> done);

 private:
  std::string endpoint_;
  std::string bundleIdentifier_;
  PlatformSource platform_;
  Fetch fetch_;
};

// The display name of the operating system release (PRETTY_NAME) in os-release text; "Linux"
// when it has none.
std::string prettyNameOfOsRelease(const std::string& osRelease);
// The same read from /etc/os-release, or /usr/lib/os-release when that is missing.
std::string linuxPlatformName();

}  // namespace melliwax
