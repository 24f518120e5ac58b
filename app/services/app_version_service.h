#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/web_request.h"
#include "utils/app_file_log.h"
#include "utils/observable.h"

namespace melliwax {

struct AppVersionStatus {
  std::string currentVersion;  // empty until known
  std::optional<std::string> latestVersion;
  std::optional<std::string> updateUrl;
  bool updateAvailable = false;

  bool operator==(const AppVersionStatus&) const = default;
};

// Once per run, compares the running version with the published manifest's entry for Linux
// and publishes the result. Nothing is downloaded; a failed check is logged, never shown.
class AppVersionService {
 public:
  static constexpr std::chrono::seconds kManifestTimeout{8};

  // Gives the running version; may throw.
  using VersionSource = std::function<std::string()>;
  using Fetch = std::function<void(WebRequest, backend::Callback<WebResponse>)>;

  static AppVersionService& instance();

  AppVersionService(VersionSource version, std::string manifestUrl, Fetch fetch, AppFileLogger& logger);

  Observable<AppVersionStatus>& status() { return status_; }

  // Starts the check the first time; every call's `done` runs once that one check is over (at
  // once when it already is).
  void checkForUpdates(std::function<void()> done = {});
  bool finished() const { return finished_; }

 private:
  void check();
  void read(const std::string& current, const WebResponse& response);
  void fail(std::exception_ptr error);
  void finish();

  VersionSource version_;
  std::string manifestUrl_;
  Fetch fetch_;
  AppFileLogger& logger_;
  Observable<AppVersionStatus> status_;
  bool started_ = false;
  bool finished_ = false;
  std::vector<std::function<void()>> waiting_;
};

// The manifest's address below a static files base address (a trailing slash is allowed).
std::string versionManifestUrl(std::string staticBaseUrl);

}  // namespace melliwax
