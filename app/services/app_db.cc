/*
 * Builds SQL text from table names, value maps and query options, and passes it with its
 * positional arguments to the executor in `target_`. Values travel as `?` arguments, columns are
 * quoted, and a table name has to pass `checkedTable` before it enters a statement. The builders
 * in the anonymous namespace serve both the direct calls and the queued updates of AppBatch, which
 * become SQL inside the transaction that `commit` opens. The two readers at the end turn the first
 * value of a result into an integer or a text.
 */
#include "services/app_db.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "services/id_generator.h"
#include "sync/sql_quote.h"

namespace melliwax {

namespace {

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// Table names come from the code, never from input; anything but a plain identifier is
// refused so that no text can change what the statement does.
std::string_view checkedTable(std::string_view table) {
  const auto plain = [](char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
  };
  bool valid = !table.empty();
  for (std::size_t i = 0; valid && i < table.size(); ++i) valid = plain(table[i], i == 0);
  if (!valid) throw DatabaseError("not a table name: \"" + std::string(table) + "\"");
  return table;
}

// The result brings its own leading space, so callers append it directly; a blank condition yields
// nothing, and the statement then covers the whole table.
std::string whereClause(std::string_view where) {
  return isBlank(where) ? std::string() : " WHERE " + std::string(where);
}

// The placeholders follow the map's iteration order, and `writeArguments` walks the same map, so
// the n-th `?` meets the n-th value. Two columns with the condition `id = ?` make three
// placeholders: two for the values, then one for `whereArgs`.
std::string updateSql(std::string_view table, const ValueMap& values, std::string_view where) {
  if (values.empty()) throw DatabaseError("an update needs at least one value");
  std::string sql = "UPDATE " + std::string(checkedTable(table)) + " SET ";
  bool first = true;
  for (const auto& [column, value] : values) {
    sql += (first ? "" : ", ") + sync::quoteIdentifier(column) + " = ?";
    first = false;
  }
  return sql + whereClause(where);
}

SqlArgs writeArguments(const ValueMap& values, const SqlArgs& whereArgs) {
  SqlArgs args;
  args.reserve(values.size() + whereArgs.size());
  for (const auto& [column, value] : values) args.push_back(value);
  args.insert(args.end(), whereArgs.begin(), whereArgs.end());
  return args;
}

// The batch path: the same statement as `update` but without the count, since a queued update has
// nobody to return it to.
void runUpdate(AppDbExecutorBase& executor, std::string_view table, const ValueMap& values,
               std::string_view where, const SqlArgs& whereArgs) {
  executor.rawUpdate(updateSql(table, values, where), writeArguments(values, whereArgs));
}

std::string querySql(std::string_view table, const QueryOptions& options) {
  std::string columns;
  for (const auto& column : options.columns)
    columns += (columns.empty() ? "" : ", ") + sync::quoteIdentifier(column);
  std::string sql = "SELECT " + (columns.empty() ? std::string("*") : columns) + " FROM " +
                    std::string(checkedTable(table)) + whereClause(options.where);
  if (!isBlank(options.orderBy)) sql += " ORDER BY " + options.orderBy;
  if (options.limit) {
    // The limit and offset are integers, so writing them into the text cannot bring in other SQL.
    // A limit of 20 with an offset of 40 ends the statement in " LIMIT 20 OFFSET 40".
    sql += " LIMIT " + std::to_string(*options.limit);
    if (options.offset) sql += " OFFSET " + std::to_string(*options.offset);
  }
  return sql;
}

// The pointer leads into `rows` and is valid only as long as they are; a NULL value is reported
// like a missing one.
const SqlValue* firstValue(const Rows& rows) {
  if (rows.empty() || rows.front().empty()) return nullptr;
  const SqlValue& value = rows.front().begin()->second;
  return sync::isNull(value) ? nullptr : &value;
}

std::string realText(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  std::string result(text, error == std::errc() ? end : text);
  // to_chars writes the shortest text that reads back as the same number, so 3.0 comes out as "3"
  // and gets ".0" to stay recognisable as a real. "1e+22" already shows that and is left alone, as
  // are infinities and NaN.
  if (std::isfinite(value) && result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return std::nullopt;
  text = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
  // from_chars accepts a minus sign but no plus sign, so " +42 " is cut down to "42" first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text has to be used up: "12abc" gives none. A number outside 64 bits gives none too,
  // whereas `firstIntValue` clamps a real that large.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

void AppDbExecutorBase::insert(std::string_view table, const ValueMap& values) {
  if (values.empty()) return;
  // Works on a copy, because the generated id must not show up in the caller's map. An "id" that
  // the caller supplied is kept.
  ValueMap row = values;
  if (!row.contains("id")) row.set("id", newUuid());
  std::string columns;
  std::string placeholders;
  SqlArgs args;
  for (const auto& [column, value] : row) {
    columns += (columns.empty() ? "" : ", ") + sync::quoteIdentifier(column);
    placeholders += placeholders.empty() ? "?" : ", ?";
    args.push_back(value);
  }
  target_->execute(
      "INSERT INTO " + std::string(checkedTable(table)) + " (" + columns + ") VALUES (" + placeholders + ")",
      args);
}

std::int64_t AppDbExecutorBase::countWhere(std::string_view table, std::string_view where,
                                           const SqlArgs& whereArgs) {
  return firstIntValue(
             rawQuery("SELECT COUNT(*) FROM " + std::string(checkedTable(table)) + whereClause(where),
                      whereArgs))
      .value_or(0);
}

std::int64_t AppDbExecutorBase::update(std::string_view table, const ValueMap& values, std::string_view where,
                                       const SqlArgs& whereArgs) {
  // Built before the count, so that an empty map or a bad table name throws before any statement
  // has run.
  const std::string sql = updateSql(table, values, where);
  // Counting afterwards could miss rows, because the update may change the very columns that
  // `where` tests: setting done to 1 where done is 0 would leave nothing to count.
  const std::int64_t count = countWhere(table, where, whereArgs);
  rawUpdate(sql, writeArguments(values, whereArgs));
  return count;
}

std::int64_t AppDbExecutorBase::remove(std::string_view table, std::string_view where,
                                       const SqlArgs& whereArgs) {
  const std::int64_t count = countWhere(table, where, whereArgs);
  rawUpdate("DELETE FROM " + std::string(checkedTable(table)) + whereClause(where), whereArgs);
  return count;
}

Rows AppDbExecutorBase::query(std::string_view table, const QueryOptions& options) {
  return rawQuery(querySql(table, options), options.whereArgs);
}

Rows AppDbExecutorBase::rawQuery(std::string_view sql, const SqlArgs& args) {
  return target_->getAll(sql, args);
}

void AppDbExecutorBase::queryEach(std::string_view table, const QueryOptions& options,
                                  const RowVisitor& visit) {
  rawQueryEach(querySql(table, options), options.whereArgs, visit);
}

void AppDbExecutorBase::rawQueryEach(std::string_view sql, const SqlArgs& args, const RowVisitor& visit) {
  target_->forEachRow(sql, args, visit);
}

void AppDbExecutorBase::rawUpdate(std::string_view sql, const SqlArgs& args) { target_->execute(sql, args); }

AppBatch AppDb::batch() { return AppBatch(*this); }

void AppBatch::update(std::string_view table, const ValueMap& values, std::string_view where,
                      const SqlArgs& whereArgs) {
  // The views and references may be gone by the time of the commit, so the closure owns copies.
  // The SQL is not built until then either: a bad table name or an empty map throws from `commit`,
  // not from here, and undoes the whole batch.
  pending_.push_back([table = std::string(table), values, where = std::string(where),
                      whereArgs](AppTxn& txn) { runUpdate(txn, table, values, where, whereArgs); });
}

void AppBatch::commit() {
  const auto operations = std::exchange(pending_, {});
  if (operations.empty()) return;
  db_.transaction([&operations](AppTxn& txn) {
    for (const auto& operation : operations) operation(txn);
  });
}

std::optional<std::int64_t> firstIntValue(const Rows& rows) {
  const SqlValue* value = firstValue(rows);
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(value)) return *integer;
  if (const auto* real = std::get_if<double>(value)) {
    if (std::isnan(*real)) return std::nullopt;
    // The literal rounds to 2^63, as a double cannot hold 2^63 - 1. Comparing with >= therefore
    // stops every value whose cast to int64 would be undefined, and -2^63 is exactly the smallest
    // int64.
    constexpr double kLimit = 9223372036854775807.0;
    if (*real >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (*real <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(*real));
  }
  // NULL, integer and real are dealt with above, so the value left is a text; std::get would throw
  // on another kind.
  return parseDecimal(std::get<std::string>(*value));
}

std::optional<std::string> firstStringValue(const Rows& rows) {
  const SqlValue* value = firstValue(rows);
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(value)) return realText(*real);
  return std::get<std::string>(*value);
}

}  // namespace melliwax
