#pragma once

#include <string_view>
#include <vector>

#include "sync/sql_value.h"

namespace melliwax::sync {

// Runs single SQL statements with `?` placeholders: the database itself, or the write context
// of one transaction.
class SqlExecutor {
 public:
  virtual ~SqlExecutor() = default;

  // Runs the statement; no result is read.
  virtual void execute(std::string_view sql, const SqlArgs& args = {}) = 0;
  // Runs the statement and hands every row it yields to `visit` as it is read, without
  // collecting them. `visit` must not run statements of its own on this database.
  virtual void forEachRow(std::string_view sql, const SqlArgs& args, const RowVisitor& visit) = 0;
  // Runs the statement and returns every row it yields.
  std::vector<Row> getAll(std::string_view sql, const SqlArgs& args = {}) {
    std::vector<Row> rows;
    forEachRow(sql, args, [&rows](const Row& row) { rows.push_back(row); });
    return rows;
  }
};

}  // namespace melliwax::sync
