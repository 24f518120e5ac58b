/*
 * Checks one platform's release entry and decides which of two version strings is newer.
 * `fromJson` lets an entry through only with a well-formed version, and `isNewerThan` hands it to
 * `compareVersions` together with the running version. That splits both at "-", compares the
 * number cores first and falls back on the labels when the cores are equal. Unusable input ends in
 * a VersionManifestError.
 */
#include "services/app_release_info.h"

#include <algorithm>
#include <charconv>
#include <regex>
#include <vector>

#include "services/web_request.h"

namespace melliwax {

namespace {

// Gives at least one piece, even for an empty text, so callers may read the first piece unchecked.
// Neighbouring separators leave an empty piece: "1..2" becomes "1", "" and "2", which
// `coreNumbers` then rejects.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    pieces.push_back(text.substr(start, at - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

bool isNumeric(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal numbers of any length compare by their digits, so "10000000000000000000000" never
// overflows into a smaller number.
int compareNumbers(std::string left, std::string right) {
  // Without leading zeros the longer number is the larger one, and equal lengths compare as text:
  // "007" against "10" becomes "7" against "10", which is less. For "000" the search finds nothing
  // and `min` erases the whole text, so it equals "0".
  left.erase(0, std::min(left.find_first_not_of('0'), left.size()));
  right.erase(0, std::min(right.find_first_not_of('0'), right.size()));
  if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
  return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
}

std::vector<std::string> coreNumbers(const std::string& core) {
  std::vector<std::string> numbers = split(core, '.');
  for (const auto& number : numbers) {
    if (!isNumeric(number)) throw VersionManifestError("Invalid version: " + core);
  }
  return numbers;
}

// Compares part by part; the first difference decides. Numbers compare by value, so "beta.2" is
// older than "beta.10"; a number is older than a word; and when one label runs out first, the
// shorter is older, as "beta" is before "beta.1".
int compareLabels(const std::string& left, const std::string& right) {
  const auto leftParts = split(left, '.');
  const auto rightParts = split(right, '.');
  for (std::size_t i = 0; i < std::max(leftParts.size(), rightParts.size()); ++i) {
    if (i >= leftParts.size()) return -1;
    if (i >= rightParts.size()) return 1;
    const std::string& a = leftParts[i];
    const std::string& b = rightParts[i];
    int order = 0;
    if (isNumeric(a) && isNumeric(b)) {
      order = compareNumbers(a, b);
    } else if (isNumeric(a) != isNumeric(b)) {
      order = isNumeric(a) ? -1 : 1;
    } else {
      order = a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (order != 0) return order;
  }
  return 0;
}

}  // namespace

bool isWellFormedVersion(const std::string& version) {
  // Compiled once, on the first call. "1.2.3-beta.1" matches, while "v1.2" and "1.2." do not.
  static const std::regex pattern(R"(^\d+(?:\.\d+)*(?:-[0-9A-Za-z.-]+)?$)");
  return std::regex_match(version, pattern);
}

int compareVersions(const std::string& left, const std::string& right) {
  const auto leftPieces = split(left, '-');
  const auto rightPieces = split(right, '-');
  const auto leftCore = coreNumbers(leftPieces[0]);
  const auto rightCore = coreNumbers(rightPieces[0]);
  for (std::size_t i = 0; i < std::max(leftCore.size(), rightCore.size()); ++i) {
    const int order =
        compareNumbers(i < leftCore.size() ? leftCore[i] : "0", i < rightCore.size() ? rightCore[i] : "0");
    if (order != 0) return order;
  }
  const bool leftLabelled = leftPieces.size() > 1;
  const bool rightLabelled = rightPieces.size() > 1;
  if (leftLabelled && rightLabelled) return compareLabels(leftPieces[1], rightPieces[1]);
  if (leftLabelled != rightLabelled) return leftLabelled ? -1 : 1;
  return 0;
}

AppReleaseInfo AppReleaseInfo::fromJson(const nlohmann::json& value) {
  if (!value.is_object()) throw VersionManifestError("Platform release must be a JSON object.");
  const auto version = value.find("version");
  if (version == value.end() || !version->is_string() || !isWellFormedVersion(version->get<std::string>())) {
    throw VersionManifestError("Release version is missing or invalid.");
  }
  AppReleaseInfo info{version->get<std::string>(), std::nullopt};
  const auto updateUrl = value.find("updateUrl");
  // An explicit null counts as absent and leaves `updateUrl` empty; whether an entry may do
  // without the address is up to the caller.
  if (updateUrl != value.end() && !updateUrl->is_null()) {
    if (!updateUrl->is_string() || !isWebAddress(updateUrl->get<std::string>())) {
      throw VersionManifestError("Release updateUrl must be a string.");
    }
    info.updateUrl = updateUrl->get<std::string>();
  }
  return info;
}

bool AppReleaseInfo::isNewerThan(const std::string& running) const {
  return compareVersions(version, running) > 0;
}

}  // namespace melliwax
