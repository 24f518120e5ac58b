/*
 * Reads typed values out of a database row for the records' fromMap. The readers look a column up
 * through valueOf, directly or by way of another reader, which is why a missing column and a null
 * one look the same to them. A value of another kind raises RecordError, except in flag.
 */
#include "models/record_values.h"

namespace melliwax {

namespace {

const SqlValue* valueOf(const Row& row, std::string_view column) {
  const SqlValue* value = row.find(column);
  return value == nullptr || sync::isNull(*value) ? nullptr : value;
}

// Being [[noreturn]], it lets the readers end on this call without a return statement.
[[noreturn]] void wrongKind(std::string_view column, const char* expected) {
  throw RecordError("column " + std::string(column) + " does not hold " + expected);
}

}  // namespace

std::optional<std::string> optionalText(const Row& row, std::string_view column) {
  const SqlValue* value = valueOf(row, column);
  if (value == nullptr) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  wrongKind(column, "text");
}

std::string requiredText(const Row& row, std::string_view column) {
  auto text = optionalText(row, column);
  if (!text) throw RecordError("column " + std::string(column) + " is required");
  // Moved because *text is a part of the optional, which a plain return would copy.
  return std::move(*text);
}

std::optional<std::int64_t> optionalInteger(const Row& row, std::string_view column) {
  const SqlValue* value = valueOf(row, column);
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(value)) return *integer;
  wrongKind(column, "an integer");
}

std::int64_t requiredInteger(const Row& row, std::string_view column) {
  const auto integer = optionalInteger(row, column);
  if (!integer) throw RecordError("column " + std::string(column) + " is required");
  return *integer;
}

// Null, text and integers other than 1 give false; unlike the other readers, this one does not
// throw on a wrong kind.
bool flag(const Row& row, std::string_view column) {
  const SqlValue* value = valueOf(row, column);
  const auto* integer = value == nullptr ? nullptr : std::get_if<std::int64_t>(value);
  return integer != nullptr && *integer == 1;
}

std::optional<std::uint32_t> optionalColor(const Row& row, std::string_view column) {
  const auto integer = optionalInteger(row, column);
  if (!integer) return std::nullopt;
  // The mask also folds a negative integer onto its ARGB bits: -865972 becomes 0xFFF2C94C.
  return static_cast<std::uint32_t>(*integer & 0xFFFFFFFF);
}

std::optional<TimePoint> optionalTime(const Row& row, std::string_view column) {
  const auto millis = optionalInteger(row, column);
  if (!millis) return std::nullopt;
  return fromEpochMillis(*millis);
}

}  // namespace melliwax
