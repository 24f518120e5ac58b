#include "local_schema.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "sqlite_connection.h"
#include "sync/database_error.h"
#include "sync/uuid.h"

namespace melliwax::sync {

namespace {

// Set on every local write: no downloaded checkpoint may be applied until an upload has been
// acknowledged by a write checkpoint at least this high.
constexpr const char* kMaxOpId = "9223372036854775807";

// The column that names a row's owner.
constexpr const char* kOwnerColumn = "user_id";

const char* kBookkeeping = R"sql(
CREATE TABLE IF NOT EXISTS sync_bucket (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  last_op INTEGER NOT NULL DEFAULT 0,
  last_applied_op INTEGER NOT NULL DEFAULT 0,
  add_checksum INTEGER NOT NULL DEFAULT 0,
  op_checksum INTEGER NOT NULL DEFAULT 0,
  count_at_last INTEGER NOT NULL DEFAULT 0,
  count_since_last INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sync_oplog (
  bucket INTEGER NOT NULL,
  op_id INTEGER NOT NULL,
  key TEXT,
  row_type TEXT,
  row_id TEXT,
  data TEXT,
  checksum INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sync_oplog_by_key ON sync_oplog (bucket, key);
CREATE INDEX IF NOT EXISTS sync_oplog_by_row ON sync_oplog (row_type, row_id);
CREATE INDEX IF NOT EXISTS sync_oplog_by_op ON sync_oplog (bucket, op_id);
CREATE TABLE IF NOT EXISTS sync_updated_row (
  row_type TEXT NOT NULL,
  row_id TEXT NOT NULL,
  PRIMARY KEY (row_type, row_id));
CREATE TABLE IF NOT EXISTS sync_kv (key TEXT PRIMARY KEY NOT NULL, value);
CREATE TABLE IF NOT EXISTS upload_queue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tx_id INTEGER NOT NULL,
  data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upload_tx_counter (value INTEGER NOT NULL);
INSERT INTO upload_tx_counter (value) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM upload_tx_counter);
CREATE TABLE IF NOT EXISTS sync_untyped (
  type TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT,
  PRIMARY KEY (type, id));
)sql";

const char* sqlType(ColumnType type) {
  switch (type) {
    case ColumnType::integer:
      return "INTEGER";
    case ColumnType::real:
      return "REAL";
    case ColumnType::text:
      return "TEXT";
  }
  return "TEXT";
}

std::set<std::string> existingColumns(SqliteConnection& connection, const std::string& table) {
  std::set<std::string> names;
  for (const auto& row : connection.query("PRAGMA table_info(" + quoteIdentifier(table) + ")")) {
    names.insert(std::get<std::string>(row.at("name")));
  }
  return names;
}

std::string tableScript(SqliteConnection& connection, const Table& table) {
  const std::string name = quoteIdentifier(table.name);
  std::string script;
  const auto existing = existingColumns(connection, table.name);
  if (existing.empty()) {
    script += "CREATE TABLE " + name + " (\"id\" TEXT PRIMARY KEY NOT NULL";
    for (const auto& column : table.columns)
      script += ", " + quoteIdentifier(column.name) + " " + sqlType(column.type);
    script += ");\n";
  } else {
    for (const auto& column : table.columns) {
      if (existing.contains(column.name)) continue;
      script += "ALTER TABLE " + name + " ADD COLUMN " + quoteIdentifier(column.name) + " " +
                sqlType(column.type) + ";\n";
    }
  }
  for (const auto& index : table.indexes) {
    std::string columns;
    for (const auto& column : index.columns)
      columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column) + " ASC";
    script += "CREATE INDEX IF NOT EXISTS " + quoteIdentifier(table.name + "__" + index.name) + " ON " +
              name + " (" + columns + ");\n";
  }
  return script;
}

// The statements every queued write runs besides its queue entry.
std::string bookkeepingOfWrite(const std::string& table, const std::string& rowId) {
  return "UPDATE upload_tx_counter SET value = sync_tx_id() + 1;\n"
         "  INSERT OR IGNORE INTO sync_updated_row (row_type, row_id) VALUES (" +
         quoteLiteral(table) + ", " + rowId +
         ");\n"
         "  INSERT OR REPLACE INTO sync_kv (key, value) VALUES ('target_write_checkpoint', '" +
         kMaxOpId +
         "');\n"
         "  DELETE FROM sync_kv WHERE key = 'last_seen_write_checkpoint';\n";
}

// The columns a write carries: every column for a PUT (sync_crud_json leaves out the nulls),
// none for a DELETE, and for a PATCH each column with a flag (`changed`) that says whether it
// goes into the entry.
std::string crudCall(const char* op, const Table& table, const char* row,
                     const std::function<std::string(const std::string& column)>& changed = {}) {
  const std::string name(op);
  std::string call = "sync_crud_json('" + name + "', " + quoteLiteral(table.name) + ", " + row + ".\"id\"";
  if (name != "DELETE") {
    for (const auto& column : table.columns) {
      call += ", " + quoteLiteral(column.name);
      if (name == "PATCH") call += ", " + changed(column.name);
      call += ", " + std::string(row) + "." + quoteIdentifier(column.name);
    }
  }
  return call + ")";
}

std::string columnChanged(const std::string& column) {
  return "OLD." + quoteIdentifier(column) + " IS NOT NEW." + quoteIdentifier(column);
}

bool hasColumn(const Table& table, const std::string& name) {
  return std::any_of(table.columns.begin(), table.columns.end(),
                     [&name](const Column& column) { return column.name == name; });
}

std::string triggerScript(const Table& table) {
  const std::string name = quoteIdentifier(table.name);
  // Rows written while downloaded data is applied are the server's already.
  const auto trigger = [&](const std::string& label, const std::string& event, const char* row,
                           const std::string& when, const std::string& call) {
    return "CREATE TRIGGER " + quoteIdentifier("sync_crud_" + label + "_" + table.name) + " AFTER " + event +
           " ON " + name + " FOR EACH ROW WHEN sync_capturing()" + when + " BEGIN\n" +
           "  INSERT INTO upload_queue (tx_id, data) VALUES (sync_tx_id(), " + call + ");\n  " +
           bookkeepingOfWrite(table.name, std::string(row) + ".\"id\"") + "END;\n";
  };
  // A trigger of its own, part only of updates that set the id: a RAISE makes every statement
  // it is part of keep a statement journal, which the updates of a download must not pay for.
  std::string script = "CREATE TRIGGER " + quoteIdentifier("sync_crud_ID_" + table.name) +
                       " BEFORE UPDATE OF \"id\" ON " + name +
                       " FOR EACH ROW WHEN sync_capturing() AND OLD.\"id\" IS NOT NEW.\"id\" BEGIN\n"
                       "  SELECT RAISE(ABORT, 'the id of a row cannot change');\nEND;\n";
  // An update that changes no column is not worth a request; one that changes some sends
  // only those.
  std::string anyChanged = "OLD.\"id\" IS NOT NEW.\"id\"";
  for (const auto& column : table.columns) anyChanged += " OR " + columnChanged(column.name);
  script += trigger("INSERT", "INSERT", "NEW", "", crudCall("PUT", table, "NEW")) +
            trigger("UPDATE", "UPDATE", "NEW", " AND (" + anyChanged + ")",
                    crudCall("PATCH", table, "NEW", columnChanged)) +
            trigger("DELETE", "DELETE", "OLD", "", crudCall("DELETE", table, "OLD"));
  // Setting the owner of a row to the owner it has is how every row of a table is offered for
  // upload again (rows written before the account existed): such an update sends the whole row.
  if (hasColumn(table, kOwnerColumn)) {
    script += trigger("RESEND", std::string("UPDATE OF ") + quoteIdentifier(kOwnerColumn), "NEW",
                      " AND NOT (" + anyChanged + ")",
                      crudCall("PATCH", table, "NEW", [](const std::string&) { return std::string("1"); }));
  }
  return script;
}

}  // namespace

std::int64_t prepareLocalSchema(SqliteConnection& connection, const Schema& schema) {
  connection.script("BEGIN IMMEDIATE");
  try {
    connection.script(kBookkeeping);
    // The triggers follow the schema, so they are made afresh on every open.
    for (const auto& row : connection.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name "
                                            "LIKE 'sync\\_crud\\_%' ESCAPE '\\'")) {
      connection.script("DROP TRIGGER " + quoteIdentifier(std::get<std::string>(row.at("name"))));
    }
    for (const auto& table : schema.tables) {
      connection.script(tableScript(connection, table));
      if (!table.localOnly) connection.script(triggerScript(table));
    }
    connection.query("INSERT OR IGNORE INTO sync_kv (key, value) VALUES ('client_id', ?)", {randomUuid()});
    const auto counter = connection.query("SELECT value FROM upload_tx_counter LIMIT 1");
    connection.script("COMMIT");
    return std::get<std::int64_t>(counter.front().at("value"));
  } catch (...) {
    connection.rollbackQuietly();
    throw;
  }
}

}  // namespace melliwax::sync
