/*
 * Turns the query parameters and JSON bodies of REST requests into SQL and the rows into JSON
 * text. Names are checked against the catalog and quoted, operators and keywords come from fixed
 * lists, and values travel as bind parameters. The clause builders share one list of values whose
 * size gives the next placeholder number, so each appends its value before writing the number.
 * PostgreSQL builds the JSON of the rows itself. Refused input throws RequestError, and
 * transactions are left to the caller.
 */
#include "rest_sql.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

namespace devbackend {

using nlohmann::json;

namespace {

// whereClause skips these names and takes every other parameter for a column, so a new control
// parameter has to be listed here or it is refused as an unknown column.
const std::set<std::string> kReserved = {"select", "order", "limit", "offset", "on_conflict", "columns"};

// Commas are split first and quotes removed afterwards, so a quoted item here cannot hold a comma;
// inList handles that case. Empty text gives no items, and "a,,b" gives an empty one in the
// middle.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream stream(text);
  while (std::getline(stream, item, ',')) {
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    items.push_back(item);
  }
  return items;
}

// Returns its argument so that the check can stand inside an expression. The result refers to the
// caller's string and lives no longer than that.
const std::string& requireColumn(const TableInfo& table, const std::string& column) {
  if (!table.hasColumn(column)) {
    throw RequestError(400, "42703", "column " + table.name + "." + column + " does not exist");
  }
  return column;
}

// The same check for names that come from a body or the columns parameter, where clients expect
// another error code than for a filter.
const std::string& requireBodyColumn(const TableInfo& table, const std::string& column) {
  if (!table.hasColumn(column)) {
    throw RequestError(
        400, "PGRST204",
        "Could not find the '" + column + "' column of '" + table.name + "' in the schema cache");
  }
  return column;
}

std::string qualified(const TableInfo& table) { return "public." + quoteIdent(table.name); }

// The items of an `in.(a,"b,c")` list. Double quotes hold commas and parentheses, with
// backslash escapes inside them.
std::vector<std::string> inList(const std::string& column, const std::string& text) {
  auto refuse = [&] {
    return RequestError(400, "PGRST100", "failed to parse filter (in." + text + ")",
                        "unexpected list in the filter of column " + column);
  };
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') throw refuse();
  std::vector<std::string> items;
  std::string body = text.substr(1, text.size() - 2);
  // An empty list is allowed; whereClause turns it into a condition that matches no row.
  if (body.empty()) return items;
  size_t at = 0;
  while (true) {
    std::string item;
    if (at < body.size() && body[at] == '"') {
      // Starts after the opening quote and stops at the closing one. A backslash makes the next
      // character plain text, so an escaped quote does not end the item.
      for (++at; at < body.size() && body[at] != '"'; ++at) {
        if (body[at] == '\\' && at + 1 < body.size()) ++at;
        item += body[at];
      }
      // The text ran out before a closing quote.
      if (at >= body.size()) throw refuse();
      ++at;
      // After a closing quote only a comma or the end may follow, so "b"c is refused.
      if (at < body.size() && body[at] != ',') throw refuse();
    } else {
      size_t end = body.find(',', at);
      item = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // Parentheses and quotes are accepted only inside a quoted item.
      if (item.find_first_of("()\"") != std::string::npos) throw refuse();
      // Both branches leave at on the comma or at the end, which the loop's exit below relies on.
      // The list (a,"b,c") gives a and b,c; (a,) gives a and an empty item.
      at = end == std::string::npos ? body.size() : end;
    }
    items.push_back(item);
    if (at >= body.size()) break;
    ++at;  // the comma
  }
  return items;
}

// WHERE conditions from the filter parameters; values are appended to `values`.
// Columns are written as alias.column so that a joined source record cannot shadow them.
std::string whereClause(const TableInfo& table, const httplib::Params& params, std::vector<Param>& values,
                        const std::string& alias) {
  // The operator written into the SQL is taken from this table, not from the request.
  static const std::map<std::string, std::string> comparisons = {{"eq", "="},   {"neq", "<>"}, {"gt", ">"},
                                                                 {"gte", ">="}, {"lt", "<"},   {"lte", "<="}};
  static const std::map<std::string, std::string> isValues = {
      {"null", "null"}, {"true", "true"}, {"false", "false"}, {"unknown", "unknown"}};
  std::string where;
  // Params is a multimap, so a column may appear twice: age=gte.18 with age=lt.65 gives two
  // conditions joined by and.
  for (const auto& [column, filter] : params) {
    if (kReserved.count(column)) continue;
    requireColumn(table, column);
    // Only the first dot separates, so eq.1.5 compares with 1.5. Without a dot the operator
    // branches refuse the filter, which keeps "eq" apart from "eq." with an empty value.
    auto dot = filter.find('.');
    std::string op = dot == std::string::npos ? filter : filter.substr(0, dot);
    std::string value = dot == std::string::npos ? "" : filter.substr(dot + 1);
    std::string condition;
    if (auto found = comparisons.find(op); found != comparisons.end() && dot != std::string::npos) {
      // Appended first, so that values.size() is this value's number. In updateRows the list
      // already holds the row as $1, and the first filter value becomes $2.
      values.emplace_back(value);
      condition = alias + quoteIdent(column) + " " + found->second + " $" + std::to_string(values.size());
    } else if ((op == "like" || op == "ilike") && dot != std::string::npos) {
      // `*` stands for `%`, which a URL would have to encode.
      std::replace(value.begin(), value.end(), '*', '%');
      values.emplace_back(value);
      condition = alias + quoteIdent(column) + " " + op + " $" + std::to_string(values.size());
    } else if (op == "in" && dot != std::string::npos) {
      std::string placeholders;
      for (const auto& item : inList(column, value)) {
        values.emplace_back(item);
        placeholders += (placeholders.empty() ? "$" : ", $") + std::to_string(values.size());
      }
      // SQL has no empty "in ()", so an empty list becomes the constant false.
      condition = placeholders.empty() ? "false" : alias + quoteIdent(column) + " in (" + placeholders + ")";
    } else if (auto literal = isValues.find(value); op == "is" && literal != isValues.end()) {
      // IS takes keywords and no bind parameter, so the word comes from the fixed table.
      condition = alias + quoteIdent(column) + " is " + literal->second;
    } else {
      throw RequestError(400, "PGRST100", "failed to parse filter (" + filter + ")",
                         "unexpected operator or value in the filter of column " + column);
    }
    where += (where.empty() ? " where " : " and ") + condition;
  }
  return where;
}

std::string selectList(const TableInfo& table, const httplib::Params& params) {
  auto found = params.find("select");
  // A missing, empty or "*" parameter selects all columns. Otherwise only plain column names pass,
  // so expressions and embedded tables are refused.
  if (found == params.end() || found->second == "*" || found->second.empty()) return "*";
  std::string list;
  for (const auto& column : splitList(found->second)) {
    if (!table.hasColumn(column)) {
      throw RequestError(400, "PGRST100", "failed to parse select parameter (" + found->second + ")");
    }
    list += (list.empty() ? "" : ", ") + quoteIdent(column);
  }
  return list;
}

// Builds the sort order from terms of up to three parts: name.desc.nullslast,id becomes order by
// name desc nulls last, id, with the names quoted.
std::string orderClause(const TableInfo& table, const httplib::Params& params) {
  auto found = params.find("order");
  if (found == params.end()) return "";
  std::string clause;
  for (const auto& term : splitList(found->second)) {
    std::istringstream parts(term);
    std::string column, direction, nulls;
    // A part that is missing leaves its string empty, which the checks accept for direction and
    // nulls.
    std::getline(parts, column, '.');
    std::getline(parts, direction, '.');
    std::getline(parts, nulls, '.');
    // The direction is copied into the SQL text, so nothing but these exact words may pass.
    if (!table.hasColumn(column) || (direction != "" && direction != "asc" && direction != "desc") ||
        (nulls != "" && nulls != "nullsfirst" && nulls != "nullslast")) {
      throw RequestError(400, "PGRST100", "failed to parse order (" + found->second + ")");
    }
    clause += (clause.empty() ? " order by " : ", ") + quoteIdent(column) +
              (direction.empty() ? "" : " " + direction) +
              (nulls == "nullsfirst"  ? " nulls first"
               : nulls == "nullslast" ? " nulls last"
                                      : "");
  }
  return clause;
}

std::string countClause(const httplib::Params& params, const char* name, const char* keyword) {
  auto found = params.find(name);
  if (found == params.end()) return "";
  // The number goes into the SQL as text, so only digits are let through. Nine digits at most keep
  // it below 1,000,000,000, which fits a 32-bit integer.
  if (found->second.empty() || found->second.size() > 9 ||
      found->second.find_first_not_of("0123456789") != std::string::npos) {
    throw RequestError(400, "PGRST100", std::string("failed to parse ") + name + " (" + found->second + ")");
  }
  return std::string(" ") + keyword + " " + found->second;
}

json parseBody(const std::string& body) {
  // An empty body is not valid JSON either and ends in the same 400; callFunction therefore tests
  // for it beforehand.
  auto parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    throw RequestError(400, "PGRST102", "Empty or invalid json");
  }
  return parsed;
}

// All rows as one parameter; a key a row leaves out becomes null.
std::string recordsetSource(const TableInfo& table, const std::string& list, const json& rows,
                            std::vector<Param>& values) {
  // The null cast to the table's row type tells PostgreSQL the column names and types, so the JSON
  // values are converted on the server. Keys outside the table's columns are ignored there.
  values.emplace_back(rows.dump());
  return "select " + list + " from json_populate_recordset(null::" + qualified(table) + ", $" +
         std::to_string(values.size()) + "::json)";
}

// Each cell taken from its row, or the column's default expression (from the catalog) where
// the row leaves the key out. The rows travel as one parameter, the key names as one each.
std::string rowsWithDefaults(const TableInfo& table, const std::vector<std::string>& columns,
                             const json& rows, std::vector<Param>& values) {
  values.emplace_back(rows.dump());
  // Ordinality numbers the array's elements, so the rows are inserted in the order sent. r.j is
  // the raw row, needed to see which keys exist, and p is the same row with typed columns.
  std::string source =
      " from jsonb_array_elements($" + std::to_string(values.size()) +
      "::jsonb) with ordinality as r(j, n), jsonb_populate_record(null::" + qualified(table) +
      ", r.j) as p order by r.n";
  std::string cells;
  for (const auto& column : columns) {
    // For columns a and b with an empty list before, the rows are $1 and the key names $2 and $3.
    values.emplace_back(column);
    auto found = table.defaults.find(column);
    // The test is for the key, not the value: an explicit null stays null and only an absent key
    // takes the default. The ? operator exists for jsonb but not for json, hence the cast above.
    cells += (cells.empty() ? "" : ", ") + std::string("case when r.j ? $") + std::to_string(values.size()) +
             " then p." + quoteIdent(column) + " else " +
             (found == table.defaults.end() ? "null" : found->second) + " end";
  }
  return "select " + cells + source;
}

}  // namespace

// Reads each Prefer header and each comma-separated item in it. Unknown items are ignored, and of
// two contradicting return or missing items the later one wins.
Preferences preferencesOf(const httplib::Request& req) {
  Preferences preferences;
  size_t count = req.get_header_value_count("Prefer");
  for (size_t i = 0; i < count; ++i) {
    for (auto item : splitList(req.get_header_value("Prefer", i))) {
      // An item of blanks only becomes empty here: find_first_not_of gives npos, which erases it
      // all, and npos + 1 wraps to 0 in the next line.
      item.erase(0, item.find_first_not_of(' '));
      item.erase(item.find_last_not_of(' ') + 1);
      if (item == "return=representation") preferences.representation = true;
      if (item == "return=minimal") preferences.representation = false;
      if (item == "resolution=merge-duplicates") preferences.mergeDuplicates = true;
      if (item == "resolution=ignore-duplicates") preferences.ignoreDuplicates = true;
      if (item == "missing=default") preferences.missingDefault = true;
      if (item == "missing=null") preferences.missingDefault = false;
    }
  }
  return preferences;
}

RestResult selectRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const std::string& accept) {
  std::vector<Param> values;
  // The inner select does the filtering and paging, the outer one counts its rows and packs them
  // into a JSON array. json_agg over no rows is null, so coalesce supplies the empty array. Only
  // whereClause adds values, so the order in which the clauses are evaluated does not affect the
  // numbers.
  std::string sql = "select count(*), coalesce(json_agg(s), '[]') from (select " + selectList(table, params) +
                    " from " + qualified(table) + whereClause(table, params, values, "") +
                    orderClause(table, params) + countClause(params, "limit", "limit") +
                    countClause(params, "offset", "offset") + ") s";
  auto result = conn.exec(sql, values);
  // This media type asks for a bare object, so the result must have exactly one row; none or
  // several give 406. The single element is then taken out of the array.
  if (accept.find("application/vnd.pgrst.object+json") != std::string::npos) {
    long long rows = result.integer(0, 0);
    if (rows != 1) {
      throw RequestError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                         "The result contains " + std::to_string(rows) + " rows");
    }
    return {200, json::parse(result.text(0, 1))[0].dump()};
  }
  return {200, result.text(0, 1)};
}

RestResult insertRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences, const std::string& body) {
  json rows = parseBody(body);
  // A single object is treated as an array of one, so the code below handles one form.
  if (rows.is_object()) rows = json::array({rows});
  if (!rows.is_array()) throw RequestError(400, "PGRST102", "Empty or invalid json");
  for (const auto& row : rows) {
    if (!row.is_object()) throw RequestError(400, "PGRST102", "All object keys must match");
  }
  std::vector<std::string> columns;
  // With a columns parameter the list is fixed by the request and the rows need not agree: keys
  // outside it are not inserted, and missing ones become null or the default, depending on the
  // missing preference.
  if (auto found = params.find("columns"); found != params.end()) {
    for (const auto& column : splitList(found->second)) columns.push_back(requireBodyColumn(table, column));
  } else if (!rows.empty()) {
    for (const auto& item : rows[0].items()) columns.push_back(requireBodyColumn(table, item.key()));
    for (const auto& row : rows) {
      // Equal size together with every column present means the same set of keys, because keys
      // within an object are unique.
      if (row.size() != columns.size()) throw RequestError(400, "PGRST102", "All object keys must match");
      for (const auto& column : columns) {
        if (!row.contains(column)) throw RequestError(400, "PGRST102", "All object keys must match");
      }
    }
  }
  // An insert without rows or columns has nothing to write, so it succeeds without reaching the
  // database.
  if (rows.empty() || columns.empty()) {
    return {201, preferences.representation ? std::optional<std::string>("[]") : std::nullopt};
  }

  std::string list;
  for (const auto& column : columns) list += (list.empty() ? "" : ", ") + quoteIdent(column);
  std::vector<Param> values;
  // The alias t is what the returning clause below refers to. Both row sources select their cells
  // in the order of the column list, which the insert depends on.
  std::string sql = "insert into " + qualified(table) + " as t (" + list + ") " +
                    (preferences.missingDefault ? rowsWithDefaults(table, columns, rows, values)
                                                : recordsetSource(table, list, rows, values));
  bool upsert = preferences.mergeDuplicates || preferences.ignoreDuplicates;
  if (upsert) {
    // The primary key decides about duplicates unless on_conflict names other columns.
    std::vector<std::string> target = table.primaryKey;
    if (auto found = params.find("on_conflict"); found != params.end()) {
      target.clear();
      for (const auto& column : splitList(found->second)) target.push_back(requireColumn(table, column));
    }
    // Compared as sets, so on_conflict=b,a matches a unique key on (a, b). A target without such a
    // key is refused here, before any SQL runs.
    std::set<std::string> targetSet(target.begin(), target.end());
    bool matches = false;
    for (const auto& key : table.uniqueKeys) matches = matches || key == targetSet;
    if (!matches) {
      throw RequestError(400, "42P10",
                         "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }
    std::string targetList;
    for (const auto& column : target) targetList += (targetList.empty() ? "" : ", ") + quoteIdent(column);
    // Ignoring wins when a request asks for both ways of resolving duplicates.
    if (preferences.ignoreDuplicates) {
      sql += " on conflict (" + targetList + ") do nothing";
    } else {
      std::string assignments;
      // Only the inserted columns are overwritten; on an existing row the others keep their
      // values.
      for (const auto& column : columns) {
        assignments +=
            (assignments.empty() ? "" : ", ") + quoteIdent(column) + " = excluded." + quoteIdent(column);
      }
      sql += " on conflict (" + targetList + ") do update set " + assignments;
    }
  }
  // A plain insert needs neither rows nor counts back. Leaving out returning matters as well: it
  // would require the right to read the new rows, which a role that may only insert lacks.
  if (!upsert && !preferences.representation) {
    conn.exec(sql, values);
    return {201, std::nullopt};
  }
  // xmax is 0 on a freshly inserted row and not 0 on one that the conflict clause updated, which
  // separates the two. Rows skipped by do nothing are not returned at all.
  auto result =
      conn.exec("with w as (" + sql +
                    " returning t.xmax = 0 as inserted, to_json(t) as row) "
                    "select count(*) filter (where inserted), count(*), coalesce(json_agg(row), '[]') from w",
                values);
  // Two updated rows count as 0 inserted of 2 and give 200; one inserted and one updated give 201.
  // If all were skipped the counts are 0 and 0, which also gives 201.
  bool anyInserted = result.integer(0, 0) > 0 || result.integer(0, 1) == 0;
  int status = anyInserted ? 201 : 200;
  return {status, preferences.representation ? std::optional<std::string>(result.text(0, 2)) : std::nullopt};
}

RestResult updateRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences, const std::string& body) {
  json row = parseBody(body);
  if (!row.is_object()) throw RequestError(400, "PGRST102", "Empty or invalid json");
  // The row must be the first value, because the statement below names it as $1; whereClause
  // continues from $2.
  std::vector<Param> values = {row.dump()};
  // The source record r has the same column names as the table, so without the prefix t the
  // filters would be ambiguous.
  std::string where = whereClause(table, params, values, "t.");
  // Control parameters such as select add no condition, so a request with only those is refused
  // too and cannot change the whole table.
  if (where.empty()) throw RequestError(400, "21000", "UPDATE requires a WHERE clause");
  // An empty object leaves nothing to set, and SET needs at least one column. The filters have
  // been checked by now, so a bad one is still reported.
  if (row.empty())
    return {preferences.representation ? 200 : 204,
            preferences.representation ? "[]" : std::optional<std::string>()};
  std::string assignments;
  // Only keys present in the body are assigned. The record r has null in the other columns, and
  // assigning those would wipe them.
  for (const auto& item : row.items()) {
    requireBodyColumn(table, item.key());
    assignments +=
        (assignments.empty() ? "" : ", ") + quoteIdent(item.key()) + " = r." + quoteIdent(item.key());
  }
  std::string sql = "update " + qualified(table) + " as t set " + assignments +
                    " from json_populate_record(null::" + qualified(table) + ", $1::json) as r" + where;
  if (!preferences.representation) {
    conn.exec(sql, values);
    return {204, std::nullopt};
  }
  // A data-changing statement in a WITH clause lets the outer select pack its returned rows into
  // one array. They show the values after the update; when no row matched the answer is [].
  auto result = conn.exec(
      "with w as (" + sql + " returning to_json(t) as row) select coalesce(json_agg(row), '[]') from w",
      values);
  return {200, result.text(0, 0)};
}

RestResult deleteRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences) {
  std::vector<Param> values;
  std::string where = whereClause(table, params, values, "t.");
  // As with updates, a request without a filter is refused before any statement runs.
  if (where.empty()) throw RequestError(400, "21000", "DELETE requires a WHERE clause");
  std::string sql = "delete from " + qualified(table) + " as t" + where;
  if (!preferences.representation) {
    conn.exec(sql, values);
    return {204, std::nullopt};
  }
  // The returned rows are the deleted ones as they last stood.
  auto result = conn.exec(
      "with w as (" + sql + " returning to_json(t) as row) select coalesce(json_agg(row), '[]') from w",
      values);
  return {200, result.text(0, 0)};
}

RestResult callFunction(PgConnection& conn, const Catalog& catalog, const std::string& name,
                        const std::string& contentType, const std::string& body) {
  json arguments = json::object();
  // A missing content type counts as JSON, and matching only the start also accepts
  // "application/json; charset=utf-8".
  bool jsonBody = contentType.empty() || contentType.rfind("application/json", 0) == 0;
  if (!jsonBody) {
    // Another content type makes the body one unnamed text argument, which no function takes.
    arguments = json::object({{"", body}});
  } else if (!body.empty()) {
    arguments = parseBody(body);
    if (!arguments.is_object()) throw RequestError(400, "PGRST102", "Empty or invalid json");
  }
  std::set<std::string> given;
  for (const auto& item : arguments.items()) given.insert(item.key());
  std::vector<const FunctionInfo*> candidates;
  for (const FunctionInfo* function : catalog.functions(name)) {
    // Overloads are told apart by argument names alone. The sets must be equal, so an argument too
    // many or too few rules a function out, while the order in the body does not matter.
    std::set<std::string> names(function->argumentNames.begin(), function->argumentNames.end());
    if (names == given) candidates.push_back(function);
  }
  std::string described = given.empty() ? "without parameters" : "with the given parameters";
  if (candidates.empty()) {
    throw RequestError(
        404, "PGRST202",
        "Could not find the function public." + name + " " + described + " in the schema cache",
        "Searched for the function public." + name + " " + described +
            ", but no matches were found in the schema cache.");
  }
  // Overloads that differ only in argument types end up here, because the types are not compared.
  if (candidates.size() > 1) {
    throw RequestError(300, "PGRST203",
                       "Could not choose the best candidate function between: public." + name);
  }
  const FunctionInfo& function = *candidates.front();
  std::vector<Param> values;
  std::string call;
  for (const auto& argument : function.argumentNames) {
    // The key is present, since the names were found equal to the given ones.
    const json& value = arguments[argument];
    // Strings go out without JSON quotes and other values as their JSON text: "abc" becomes abc, 5
    // becomes 5 and [1,2] becomes [1,2]. A JSON null becomes SQL NULL, not the word null.
    values.emplace_back(value.is_null() ? std::nullopt
                                        : Param(value.is_string() ? value.get<std::string>() : value.dump()));
    // Named notation ties each value to its argument, giving public.f(a => $1, b => $2) for a
    // function f with arguments a and b.
    call += (call.empty() ? "" : ", ") + quoteIdent(argument) + " => $" + std::to_string(values.size());
  }
  call = "public." + quoteIdent(function.name) + "(" + call + ")";
  // A void function has no value to convert, so it is only run and answered with 204.
  if (function.returnsVoid) {
    conn.exec("select " + call, values);
    return {204, std::nullopt};
  }
  // to_json makes scalars, records and arrays alike into JSON text that can be sent as it is.
  return {200, conn.exec("select to_json(" + call + ")", values).text(0, 0)};
}

}  // namespace devbackend
