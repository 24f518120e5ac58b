/*
 * Reads the tables, columns, keys and functions of the public schema into memory, so later lookups
 * need no query. Catalog::load runs three queries in turn, and the key query only adds to tables
 * the column query has already entered. Array columns arrive as text and go through splitArray.
 * Nothing here locks, and a reload empties the maps, so pointers from earlier lookups do not
 * survive it.
 */
#include "catalog.h"

namespace devbackend {

namespace {

std::vector<std::string> splitArray(const std::string& text) {
  // Postgres text[] output of plain identifiers: {a,b,"c d"}
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  // Starts after the opening brace and stops before the closing one: {a,b,"c d"} yields a, b and c
  // d, while {} yields no items.
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 2 < text.size()) {
      current.push_back(text[++i]);
    } else if (c == ',' && !quoted) {
      items.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (text.size() > 2) items.push_back(current);
  return items;
}

}  // namespace

void Catalog::load(PgConnection& conn) {
  tables_.clear();
  functions_.clear();
  // Generated columns keep a null default, since the join takes only expressions of columns with
  // an empty attgenerated.
  auto columns = conn.exec(
      "select c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid) "
      "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
      "join pg_attribute a on a.attrelid = c.oid "
      "left join pg_attrdef d on d.adrelid = c.oid and d.adnum = a.attnum and a.attgenerated = '' "
      "where n.nspname = 'public' and c.relkind in ('r', 'v', 'p') and a.attnum > 0 and not a.attisdropped "
      "order by c.relname, a.attnum");
  for (int row = 0; row < columns.rows(); ++row) {
    TableInfo& table = tables_[columns.text(row, 0)];
    table.name = columns.text(row, 0);
    table.columns.push_back(columns.text(row, 1));
    table.columnSet.insert(columns.text(row, 1));
    if (!columns.isNull(row, 2)) table.defaults[columns.text(row, 1)] = columns.text(row, 2);
  }
  // Key columns come in table order, not in the order the constraint declares them.
  auto keys = conn.exec(
      "select c.relname, x.contype, array_agg(a.attname order by a.attnum) from pg_constraint x "
      "join pg_class c on c.oid = x.conrelid join pg_namespace n on n.oid = c.relnamespace "
      "join pg_attribute a on a.attrelid = c.oid and a.attnum = any (x.conkey) "
      "where n.nspname = 'public' and x.contype in ('p', 'u') group by c.relname, x.oid, x.contype");
  for (int row = 0; row < keys.rows(); ++row) {
    auto found = tables_.find(keys.text(row, 0));
    if (found == tables_.end()) continue;
    auto names = splitArray(keys.text(row, 2));
    if (keys.text(row, 1) == "p") found->second.primaryKey = names;
    found->second.uniqueKeys.emplace_back(names.begin(), names.end());
  }
  auto functions = conn.exec(
      "select p.proname, coalesce(p.proargnames, '{}'), p.prorettype = 'void'::regtype "
      "from pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' "
      "and p.prokind = 'f'");
  for (int row = 0; row < functions.rows(); ++row) {
    FunctionInfo info{functions.text(row, 0), splitArray(functions.text(row, 1)),
                      functions.text(row, 2) == "t"};
    // Overloads share a name, hence a multimap: each one stays a separate entry.
    functions_.emplace(info.name, info);
  }
}

// Null means the name is not in the public schema as last loaded.
const TableInfo* Catalog::table(const std::string& name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : &found->second;
}

std::vector<const FunctionInfo*> Catalog::functions(const std::string& name) const {
  std::vector<const FunctionInfo*> found;
  auto range = functions_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) found.push_back(&it->second);
  return found;
}

std::string quoteIdent(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    // An embedded quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

}  // namespace devbackend
