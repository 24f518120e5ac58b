#pragma once

#include "sync/sql_value.h"

namespace melliwax {

// The database's plain values under the names the app uses: what a record is read from and
// written to, without the database itself.
using SqlValue = sync::SqlValue;
using SqlArgs = sync::SqlArgs;
// Column name to value in insertion order: the order of columns and arguments in the SQL.
using ValueMap = sync::ValueMap;
using Row = sync::Row;
using RowVisitor = sync::RowVisitor;

}  // namespace melliwax
