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
  // Runs the statement and returns every row it yields.
  virtual std::vector<Row> getAll(std::string_view sql, const SqlArgs& args = {}) = 0;
};

}  // namespace melliwax::sync
