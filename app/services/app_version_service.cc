/*
 * Fetches the version manifest, compares its Linux entry with the running version and publishes
 * the outcome through `status_`. `checkForUpdates` starts `check` once; the reply goes to `read`,
 * errors go to `fail`, and both ways end in `finish`, which releases the waiting callbacks. The
 * fetch callback holds `this`, so the service has to outlive a running request.
 */
#include "services/app_version_service.h"

#include "services/app_release_info.h"
#include "utils/app_config.h"
#include "utils/error_text.h"

namespace melliwax {

std::string versionManifestUrl(std::string staticBaseUrl) {
  while (!staticBaseUrl.empty() && staticBaseUrl.back() == '/') staticBaseUrl.pop_back();
  return staticBaseUrl + "/apps/melliwax/versions.json";
}

AppVersionService& AppVersionService::instance() {
  // Passed as a function so that it runs inside the try block of `check`, where an exception
  // becomes a failed check.
  static AppVersionService service([] { return std::string(AppConfig::version()); },
                                   versionManifestUrl(AppConfig::staticUrl()), &sendWebRequest,
                                   appFileLogger());
  return service;
}

AppVersionService::AppVersionService(VersionSource version, std::string manifestUrl, Fetch fetch,
                                     AppFileLogger& logger)
    : version_(std::move(version)),
      manifestUrl_(std::move(manifestUrl)),
      fetch_(std::move(fetch)),
      logger_(logger) {}

void AppVersionService::checkForUpdates(std::function<void()> done) {
  if (done) {
    if (finished_) {
      done();
    } else {
      waiting_.push_back(std::move(done));
    }
  }
  if (started_) return;
  started_ = true;
  check();
}

void AppVersionService::check() {
  std::string current;
  try {
    current = version_();
    // Published before the request goes out, so the running version is known even when the check
    // fails later.
    status_.set({current, std::nullopt, std::nullopt, false});
    WebRequest request{"GET", manifestUrl_, {"Accept: application/json"}, std::nullopt, kManifestTimeout};
    fetch_(std::move(request), [this, current](backend::Outcome<WebResponse> outcome) {
      try {
        read(current, outcome.value());
      } catch (...) {
        fail(std::current_exception());
      }
      finish();
    });
  } catch (...) {
    // Reached when the version source or the start of the fetch throws; callers waiting for the
    // check are released here as well.
    fail(std::current_exception());
    finish();
  }
}

void AppVersionService::read(const std::string& current, const WebResponse& response) {
  if (response.status != 200) {
    throw VersionManifestError("Version manifest request failed with HTTP " +
                               std::to_string(response.status) + ".");
  }
  const nlohmann::json manifest = nlohmann::json::parse(response.body);
  if (!manifest.is_object()) throw VersionManifestError("Version manifest must be a JSON object.");
  const auto entry = manifest.find("linux");
  if (entry == manifest.end() || entry->is_null()) {
    throw VersionManifestError("Version manifest has no release for platform \"linux\".");
  }
  const AppReleaseInfo release = AppReleaseInfo::fromJson(*entry);
  if (!release.updateUrl)
    throw VersionManifestError("Version manifest has no updateUrl for platform \"linux\".");
  // Set after the last test that can throw, so a bad manifest leaves the earlier status with just
  // the running version.
  status_.set({current, release.version, release.updateUrl, release.isNewerThan(current)});
}

void AppVersionService::fail(std::exception_ptr error) {
  logger_.error("应用版本检查失败: " + errorText(error));
}

void AppVersionService::finish() {
  finished_ = true;
  // The callbacks move to a local list first: one that calls `checkForUpdates` again finds
  // `finished_` set and runs at once, without touching the list being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done();
}

}  // namespace melliwax
