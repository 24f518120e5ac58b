#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace melliwax::sync {

// One SQLite value: null, integer, real or text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// Positional arguments for the `?` placeholders of a statement.
using SqlArgs = std::vector<SqlValue>;

bool isNull(const SqlValue& value);

// Column names to values, kept in insertion order (the order of columns in a result row and
// of columns and arguments in a generated statement). Setting an existing name replaces its
// value in place.
class ValueMap {
 public:
  using Entry = std::pair<std::string, SqlValue>;

  ValueMap() = default;
  ValueMap(std::initializer_list<Entry> entries);

  void set(std::string name, SqlValue value);
  // Adds a column the caller knows is not in the map yet (no search).
  void append(std::string name, SqlValue value) { entries_.emplace_back(std::move(name), std::move(value)); }
  // The value of the column at `index` in insertion order, for filling a map in place.
  SqlValue& valueAt(std::size_t index) { return entries_.at(index).second; }
  // The value of a column, or nullptr when the map has no such column.
  const SqlValue* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The value of a column; throws std::out_of_range when the map has no such column.
  const SqlValue& at(std::string_view name) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool operator==(const ValueMap& other) const = default;

 private:
  std::vector<Entry> entries_;
};

// A result row: column name to value, in the column order of the result.
using Row = ValueMap;

// Receives the rows of a statement one at a time. The row it is given is refilled for the
// next one, so whatever must outlive the call is copied out of it.
using RowVisitor = std::function<void(const Row& row)>;

}  // namespace melliwax::sync
