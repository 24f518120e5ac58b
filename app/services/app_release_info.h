#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace melliwax {

// A version manifest, or one platform's entry of it, that cannot be used.
class VersionManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One platform's entry of the published version manifest.
struct AppReleaseInfo {
  std::string version;
  std::optional<std::string> updateUrl;

  // Throws VersionManifestError for anything but an object with a well-formed "version" and,
  // when present, an absolute http or https "updateUrl".
  static AppReleaseInfo fromJson(const nlohmann::json& value);

  // Whether this entry's version is newer than `running`. Throws VersionManifestError when
  // `running` has a core that is not dot-separated numbers.
  bool isNewerThan(const std::string& running) const;
};

// Negative, zero or positive as `left` is older than, as old as, or newer than `right`: the
// dot-separated numbers first (a missing one counts as 0), then the pre-release label after
// "-", where a release is newer than any of its pre-releases.
int compareVersions(const std::string& left, const std::string& right);

bool isWellFormedVersion(const std::string& version);

}  // namespace melliwax
