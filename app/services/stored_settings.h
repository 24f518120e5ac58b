#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace melliwax {

// The rows of the settings table at one moment, read as the values they hold: every value is
// stored as text, numbers as decimal integers and switches as "1" for on.
class StoredSettings {
 public:
  StoredSettings() = default;
  explicit StoredSettings(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  // The stored text; none when the key has no row or an empty value.
  std::optional<std::string> text(const std::string& key) const;
  // The stored integer; `fallback` when the key has no row or its value is not a decimal integer.
  std::int64_t integer(const std::string& key, std::int64_t fallback) const;
  // As above, then kept within [low, high].
  int integer(const std::string& key, int fallback, int low, int high) const;
  // Whether the stored value is exactly "1".
  bool flag(const std::string& key) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace melliwax
