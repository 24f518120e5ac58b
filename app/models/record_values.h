#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "models/db_row.h"
#include "utils/local_day.h"

namespace melliwax {

// A database row that cannot become a record: a required column is null or a column holds
// a value of the wrong kind.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Column readers for the records' fromMap. A missing column reads like a null one.
std::optional<std::string> optionalText(const Row& row, std::string_view column);
std::string requiredText(const Row& row, std::string_view column);
std::optional<std::int64_t> optionalInteger(const Row& row, std::string_view column);
std::int64_t requiredInteger(const Row& row, std::string_view column);
// True only for the integer 1.
bool flag(const Row& row, std::string_view column);
// The low 32 bits of the stored ARGB integer.
std::optional<std::uint32_t> optionalColor(const Row& row, std::string_view column);
std::optional<TimePoint> optionalTime(const Row& row, std::string_view column);

// Values for the records' toMap.
inline SqlValue optionalValue(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue(nullptr);
}
inline SqlValue optionalValue(const std::optional<TimePoint>& time) {
  return time ? SqlValue(toEpochMillis(*time)) : SqlValue(nullptr);
}

}  // namespace melliwax
