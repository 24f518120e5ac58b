/*
 * Keeps named SQL values as a list of pairs searched from the front, with one entry per name as
 * long as they are added through `set`.
 */
#include "sync/sql_value.h"

#include <stdexcept>

namespace melliwax::sync {

bool isNull(const SqlValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

ValueMap::ValueMap(std::initializer_list<Entry> entries) {
  for (const auto& [name, value] : entries) set(name, value);
}

// Replacing a value leaves its entry in place, so the order stays that of first insertion.
void ValueMap::set(std::string name, SqlValue value) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

const SqlValue* ValueMap::find(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

const SqlValue& ValueMap::at(std::string_view name) const {
  if (const SqlValue* value = find(name)) return *value;
  throw std::out_of_range("no column \"" + std::string(name) + "\"");
}

}  // namespace melliwax::sync
