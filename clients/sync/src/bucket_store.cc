/*
 * Stores downloaded ops per bucket and turns them into rows of the schema's tables. storeOps logs
 * ops and keeps running checksums, which mismatchedBuckets compares with a checkpoint's;
 * markValidated then records the checkpoint's position, and mayApply tells whether pending local
 * writes still hold it back. Finally apply works out each touched row's current data and passes it
 * to Publisher. State lives in the sync_ tables, so unapplied work accumulates there across calls,
 * and rows whose ops vanish are noted in sync_updated_row before the evidence is deleted.
 */
#include "bucket_store.h"

#include <optional>
#include <set>

#include "protocol_values.h"
#include "sync/sql_quote.h"

namespace melliwax::sync::bucket_store {

namespace {

using Json = nlohmann::json;

// Stands in for the last seen write checkpoint when none is stored, so a target of 1 or more still
// blocks mayApply.
constexpr std::int64_t kNoWriteCheckpoint = 0;

// Null, real and text values read as 0 rather than failing.
std::int64_t integerOf(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  return 0;
}

// Checksums are stored as 64-bit integers; the cast keeps the low 32 bits, matching the modulo
// 2^32 arithmetic used on them.
std::uint32_t checksumOf(const SqlValue& value) { return static_cast<std::uint32_t>(integerOf(value)); }

// The bucket's checksum is addChecksum + opChecksum. opChecksum covers the ops still held in
// sync_oplog, addChecksum those that were folded away or never stored, so compacting the log
// leaves the total unchanged.
struct BucketRow {
  std::int64_t id = 0;
  std::uint32_t addChecksum = 0;
  std::uint32_t opChecksum = 0;
  std::int64_t lastOp = 0;
};

// Creates the bucket on first use, so the select that follows has a row for front() to copy.
BucketRow bucketRow(SqlExecutor& db, const std::string& name) {
  db.execute("INSERT OR IGNORE INTO sync_bucket (name) VALUES (?)", {name});
  const auto row =
      db.getAll("SELECT id, add_checksum, op_checksum, last_op FROM sync_bucket WHERE name = ?", {name})
          .front();
  return {integerOf(row.at("id")), checksumOf(row.at("add_checksum")), checksumOf(row.at("op_checksum")),
          integerOf(row.at("last_op"))};
}

// A missing field and a JSON null both give nullopt; any other non-string value is a protocol
// error.
std::optional<std::string> textField(const Json& op, const char* key) {
  const auto found = op.find(key);
  if (found == op.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw ProtocolError(std::string("an op's ") + key + " is not a text");
  return found->get<std::string>();
}

// Removes the stored ops of one row key and returns the sum of their checksums.
std::uint32_t removeStored(SqlExecutor& db, std::int64_t bucket, const std::string& key) {
  // Wraps modulo 2^32 like the bucket sums. The caller must move the result from opChecksum to
  // addChecksum, or the total no longer matches.
  std::uint32_t sum = 0;
  for (const auto& row :
       db.getAll("SELECT checksum FROM sync_oplog WHERE bucket = ? AND key = ?", {bucket, key})) {
    sum += checksumOf(row.at("checksum"));
  }
  db.execute("DELETE FROM sync_oplog WHERE bucket = ? AND key = ?", {bucket, key});
  return sum;
}

// Must run before the bucket's ops are deleted, because it reads the affected rows from them;
// apply would otherwise never revisit those rows.
void markRowsOfBucket(SqlExecutor& db, std::int64_t bucket) {
  db.execute(
      "INSERT OR IGNORE INTO sync_updated_row (row_type, row_id) SELECT row_type, row_id FROM sync_oplog "
      "WHERE bucket = ? AND row_type IS NOT NULL AND row_id IS NOT NULL",
      {bucket});
}

SqlValue sqlValueOf(const Json& value) {
  if (value.is_null()) return nullptr;
  if (value.is_boolean()) return static_cast<std::int64_t>(value.get<bool>() ? 1 : 0);
  // Tested before is_number_integer, which is also true for unsigned numbers. Values above
  // INT64_MAX become a double and may lose precision.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(number);
    return static_cast<double>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  // Arrays and objects are stored as their JSON text.
  return value.dump();
}

// A local-only table counts as unknown here, so downloaded rows of that name go to sync_untyped
// instead of the table.
const Table* syncedTable(const Schema& schema, const std::string& name) {
  for (const auto& table : schema.tables) {
    if (table.name == name && !table.localOnly) return &table;
  }
  return nullptr;
}

// The statements that publish rows of one table, made once per apply.
//
// They are written OR IGNORE although nothing in them can conflict (a row is inserted only
// after its absence was checked, and ids are never null): a statement that cannot abort needs
// no statement journal, and with the upload triggers attached to the table every row written
// by one that can would first copy the pages it touches, each encrypted, into that journal —
// most of a large first sync's time.
struct TableWriter {
  // Placeholder order matters to publish: with columns a and b, insert takes id, a, b, while
  // update takes a, b, id. The table is held by reference and must outlive the writer.
  explicit TableWriter(const Table& table) : table(table) {
    const std::string name = quoteIdentifier(table.name);
    std::string columns = "\"id\"";
    std::string placeholders = "?";
    std::string assignments;
    for (const auto& column : table.columns) {
      columns += ", " + quoteIdentifier(column.name);
      placeholders += ", ?";
      assignments += (assignments.empty() ? "" : ", ") + quoteIdentifier(column.name) + " = ?";
    }
    exists = "SELECT 1 FROM " + name + " WHERE id = ?";
    insert = "INSERT OR IGNORE INTO " + name + " (" + columns + ") VALUES (" + placeholders + ")";
    update = "UPDATE OR IGNORE " + name + " SET " + assignments + " WHERE id = ?";
    remove = "DELETE FROM " + name + " WHERE id = ?";
  }

  const Table& table;
  std::string exists, insert, update, remove;
};

// Writes one row at a time, reusing the statements prepared per type. Holds references to the
// executor and the schema, so it must not outlive either.
class Publisher {
 public:
  Publisher(SqlExecutor& db, const Schema& schema) : db_(db), schema_(schema) {}

  void publish(const std::string& type, const std::string& id, const std::optional<std::string>& data) {
    const TableWriter* writer = writerOf(type);
    if (writer == nullptr) {
      // Kept for a later schema that knows the type.
      if (data) {
        db_.execute("INSERT OR REPLACE INTO sync_untyped (type, id, data) VALUES (?, ?, ?)",
                    {type, id, *data});
      } else {
        db_.execute("DELETE FROM sync_untyped WHERE type = ? AND id = ?", {type, id});
      }
      return;
    }
    if (!data) {
      db_.execute(writer->remove, {id});
      return;
    }
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and
    // so ends in the same ProtocolError.
    const Json row = Json::parse(*data, nullptr, false);
    if (!row.is_object()) throw ProtocolError("the data of a row of " + type + " is not a JSON object");
    SqlArgs values;
    values.reserve(writer->table.columns.size() + 1);
    for (const auto& column : writer->table.columns) {
      const auto found = row.find(column.name);
      // A column absent from the data is written as null, so an update replaces the whole row
      // instead of keeping old values.
      values.push_back(found == row.end() ? SqlValue(nullptr) : sqlValueOf(*found));
    }
    // Updated in place when present (the SQLite here has no upsert, and a replace would report
    // a delete as well).
    if (!db_.getAll(writer->exists, {id}).empty()) {
      // Without columns the update would have an empty SET list, and the existing row has nothing
      // to change.
      if (values.empty()) return;
      values.push_back(id);
      db_.execute(writer->update, values);
      return;
    }
    values.insert(values.begin(), id);
    db_.execute(writer->insert, values);
  }

 private:
  // Unknown types are cached as nullopt, so the schema is searched once per type. Map nodes do not
  // move, so the returned pointer survives later insertions.
  const TableWriter* writerOf(const std::string& type) {
    auto found = writers_.find(type);
    if (found == writers_.end()) {
      const Table* table = syncedTable(schema_, type);
      found = writers_.emplace(type, table ? std::optional<TableWriter>(std::in_place, *table) : std::nullopt)
                  .first;
    }
    return found->second ? &*found->second : nullptr;
  }

  SqlExecutor& db_;
  const Schema& schema_;
  std::map<std::string, std::optional<TableWriter>> writers_;
};

}  // namespace

// Gives each bucket's last_op, which markValidated may have advanced beyond the last op stored for
// it.
std::vector<std::pair<std::string, std::int64_t>> resumePoints(SqlExecutor& db) {
  std::vector<std::pair<std::string, std::int64_t>> points;
  for (const auto& row : db.getAll("SELECT name, last_op FROM sync_bucket ORDER BY name")) {
    points.emplace_back(std::get<std::string>(row.at("name")), integerOf(row.at("last_op")));
  }
  return points;
}

// Run it inside a transaction: ops are written one by one but the sums only after the loop, so a
// throw midway must roll everything back.
void storeOps(SqlExecutor& db, const std::string& bucket, const Json& ops) {
  if (!ops.is_array()) throw ProtocolError("a data line holds no list of ops");
  BucketRow state = bucketRow(db, bucket);
  for (const auto& op : ops) {
    if (!op.is_object()) throw ProtocolError("an op is not an object");
    const std::int64_t opId = parseOpId(op.value("op_id", Json()));
    const std::string kind = op.value("op", "");
    const std::uint32_t checksum = parseChecksum(op.value("checksum", Json()));
    const auto type = textField(op, "object_type");
    const auto id = textField(op, "object_id");
    const auto subkey = textField(op, "subkey");
    // For example "lists/7/null" for an op without a subkey. An op lacking type or id has no key
    // and supersedes nothing.
    const std::optional<std::string> key =
        type && id ? std::optional(*type + "/" + *id + "/" + subkey.value_or("null")) : std::nullopt;
    if (kind == "PUT") {
      if (key) {
        const std::uint32_t superseded = removeStored(db, state.id, *key);
        // Example: sums add 0, op 12, replacing an op of checksum 5 with one of 9 gives add 5, op
        // 16. The total grows from 12 to 21, exactly by the new 9.
        state.opChecksum -= superseded;
        state.addChecksum += superseded;
      }
      std::optional<std::string> data = textField(op, "data");
      db.execute(
          "INSERT INTO sync_oplog (bucket, op_id, key, row_type, row_id, data, checksum) VALUES (?, ?, ?, ?, "
          "?, "
          "?, ?)",
          {state.id, opId, key ? SqlValue(*key) : SqlValue(nullptr),
           type ? SqlValue(*type) : SqlValue(nullptr), id ? SqlValue(*id) : SqlValue(nullptr),
           data ? SqlValue(*data) : SqlValue(nullptr), static_cast<std::int64_t>(checksum)});
      state.opChecksum += checksum;
    } else if (kind == "REMOVE") {
      if (key) {
        const std::uint32_t superseded = removeStored(db, state.id, *key);
        state.opChecksum -= superseded;
        state.addChecksum += superseded;
        // The removal itself is not logged, so without this mark apply would not find the row.
        db.execute("INSERT OR IGNORE INTO sync_updated_row (row_type, row_id) VALUES (?, ?)", {*type, *id});
      }
      state.addChecksum += checksum;
    } else if (kind == "MOVE") {
      state.addChecksum += checksum;
    } else if (kind == "CLEAR") {
      markRowsOfBucket(db, state.id);
      db.execute("DELETE FROM sync_oplog WHERE bucket = ?", {state.id});
      // Everything before the clear stops counting; the total restarts at the clear's own
      // checksum.
      state.opChecksum = 0;
      state.addChecksum = checksum;
      // Makes ops stored after the clear count as unapplied whatever was applied before.
      db.execute("UPDATE sync_bucket SET last_applied_op = 0 WHERE id = ?", {state.id});
    } else {
      throw ProtocolError("unknown op \"" + kind + "\"");
    }
    state.lastOp = std::max(state.lastOp, opId);
  }
  db.execute("UPDATE sync_bucket SET add_checksum = ?, op_checksum = ?, last_op = ? WHERE id = ?",
             {static_cast<std::int64_t>(state.addChecksum), static_cast<std::int64_t>(state.opChecksum),
              state.lastOp, state.id});
}

// Unknown names are skipped. Rows are marked first, so the next apply deletes them or falls back
// to another bucket's copy.
void deleteBuckets(SqlExecutor& db, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const auto rows = db.getAll("SELECT id FROM sync_bucket WHERE name = ?", {name});
    if (rows.empty()) continue;
    const std::int64_t id = integerOf(rows.front().at("id"));
    markRowsOfBucket(db, id);
    db.execute("DELETE FROM sync_oplog WHERE bucket = ?", {id});
    db.execute("DELETE FROM sync_bucket WHERE id = ?", {id});
  }
}

void deleteBucketsNotIn(SqlExecutor& db, const Checkpoint& checkpoint) {
  std::vector<std::string> gone;
  for (const auto& [name, after] : resumePoints(db)) {
    if (!checkpoint.checksums.contains(name)) gone.push_back(name);
  }
  deleteBuckets(db, gone);
}

std::vector<std::string> mismatchedBuckets(SqlExecutor& db, const Checkpoint& checkpoint) {
  std::vector<std::string> failed;
  for (const auto& [name, expected] : checkpoint.checksums) {
    const auto rows = db.getAll("SELECT add_checksum, op_checksum FROM sync_bucket WHERE name = ?", {name});
    // A bucket that does not exist locally counts as 0, so it matches only when the checkpoint
    // expects 0.
    const std::uint32_t local = rows.empty() ? 0
                                             : checksumOf(rows.front().at("add_checksum")) +
                                                   checksumOf(rows.front().at("op_checksum"));
    if (local != expected) failed.push_back(name);
  }
  return failed;
}

void markValidated(SqlExecutor& db, const Checkpoint& checkpoint) {
  for (const auto& [name, checksum] : checkpoint.checksums) {
    db.execute("INSERT OR IGNORE INTO sync_bucket (name) VALUES (?)", {name});
    // Advances buckets that received no ops too, so resumePoints reports the checkpoint's position
    // for them.
    db.execute("UPDATE sync_bucket SET last_op = ? WHERE name = ?", {checkpoint.lastOpId, name});
  }
  if (checkpoint.writeCheckpoint) {
    db.execute("INSERT OR REPLACE INTO sync_kv (key, value) VALUES ('last_seen_write_checkpoint', ?)",
               {std::to_string(*checkpoint.writeCheckpoint)});
  } else {
    // A checkpoint without a write checkpoint forgets the earlier one, so mayApply falls back to
    // kNoWriteCheckpoint.
    db.execute("DELETE FROM sync_kv WHERE key = 'last_seen_write_checkpoint'");
  }
}

std::optional<std::int64_t> targetWriteCheckpoint(SqlExecutor& db) {
  const auto rows = db.getAll("SELECT value FROM sync_kv WHERE key = 'target_write_checkpoint'");
  if (rows.empty()) return std::nullopt;
  return std::stoll(std::get<std::string>(rows.front().at("value")));
}

// Refuses while local writes are queued, or while the server has not yet confirmed the target:
// target 8 with 7 last seen waits, with 8 it passes. Applying earlier could overwrite local
// changes with older server data.
bool mayApply(SqlExecutor& db) {
  if (!db.getAll("SELECT 1 FROM upload_queue LIMIT 1").empty()) return false;
  const auto target = targetWriteCheckpoint(db);
  if (!target) return true;
  const auto seen = db.getAll("SELECT value FROM sync_kv WHERE key = 'last_seen_write_checkpoint'");
  const std::int64_t lastSeen =
      seen.empty() ? kNoWriteCheckpoint : std::stoll(std::get<std::string>(seen.front().at("value")));
  return *target <= lastSeen;
}

void apply(SqlExecutor& db, const Schema& schema, std::int64_t nowMs) {
  // Collected first because the visitor may not run statements; UNION also drops duplicates, so
  // each row is published once.
  std::vector<std::pair<std::string, std::string>> candidates;
  db.forEachRow(
      "SELECT o.row_type AS type, o.row_id AS id FROM sync_oplog o JOIN sync_bucket b ON b.id = o.bucket "
      "WHERE o.op_id > b.last_applied_op AND o.row_type IS NOT NULL AND o.row_id IS NOT NULL "
      "UNION SELECT row_type, row_id FROM sync_updated_row",
      {}, [&candidates](const Row& row) {
        candidates.emplace_back(std::get<std::string>(row.at("type")), std::get<std::string>(row.at("id")));
      });
  Publisher publisher(db, schema);
  for (const auto& [type, id] : candidates) {
    // The highest op_id across all buckets wins: with ops 12 and 15 in two buckets, 15 is
    // published, and 12 once the other bucket is gone. No op left means the row is deleted.
    const auto winner =
        db.getAll("SELECT data FROM sync_oplog WHERE row_type = ? AND row_id = ? ORDER BY op_id DESC LIMIT 1",
                  {type, id});
    std::optional<std::string> data;
    if (!winner.empty()) {
      const auto& value = winner.front().at("data");
      // A stored op without data still means the row exists, so it is published with null columns
      // rather than removed.
      data = std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string("{}");
    }
    publisher.publish(type, id, data);
  }
  // Only after publishing: with last_op 40, the next apply picks up ops from 41 on, plus marked
  // rows.
  db.execute("UPDATE sync_bucket SET last_applied_op = last_op");
  db.execute("DELETE FROM sync_updated_row");
  db.execute("INSERT OR REPLACE INTO sync_kv (key, value) VALUES ('last_synced_at', ?)",
             {std::to_string(nowMs)});
}

}  // namespace melliwax::sync::bucket_store
