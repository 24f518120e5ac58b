/*
 * Lookups over an in-memory map of settings rows, where a missing key or unusable text turns into
 * nullopt, false or the caller's fallback instead of an error.
 */
#include "services/stored_settings.h"

#include <algorithm>

#include "utils/stored_integer.h"

namespace melliwax {

std::optional<std::string> StoredSettings::text(const std::string& key) const {
  const auto found = values_.find(key);
  if (found == values_.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::int64_t StoredSettings::integer(const std::string& key, std::int64_t fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  return parseStoredInteger(found->second).value_or(fallback);
}

// The fallback is clamped as well: a missing key with fallback 0 and range 1 to 60 gives 1.
// Clamping happens in 64 bits, before the cast could truncate a large stored number.
int StoredSettings::integer(const std::string& key, int fallback, int low, int high) const {
  return static_cast<int>(std::clamp<std::int64_t>(integer(key, std::int64_t{fallback}), low, high));
}

bool StoredSettings::flag(const std::string& key) const {
  const auto found = values_.find(key);
  return found != values_.end() && found->second == "1";
}

}  // namespace melliwax
