#pragma once

#include <string>
#include <vector>

namespace melliwax::sync {

enum class ColumnType { text, integer, real };

struct Column {
  std::string name;
  ColumnType type = ColumnType::text;
};

// An index over columns in ascending order. Its name is unique within its table.
struct Index {
  std::string name;
  std::vector<std::string> columns;
};

// A table of the local database. Every table also has the implicit text primary key `id`,
// which is not listed among the columns. Writes to a local-only table are never queued for
// upload and it never receives downloaded rows.
struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<Index> indexes;
  bool localOnly = false;
};

struct Schema {
  std::vector<Table> tables;
};

}  // namespace melliwax::sync
