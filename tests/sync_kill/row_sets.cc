/*
 * Reads the synced rows of the local file and of the server into one comparable form, so that
 * tests can tell whether both sides agree. Rows are keyed by table and id, such as "gardens/lg-1",
 * and lose their id and null columns. replayEntry applies queued uploads to such a set, which
 * allows predicting the result of pending changes. counterMismatches checks a set against itself,
 * and differingKeys compares two sets.
 */
#include "row_sets.h"

#include <stdexcept>

#include "local_backend.h"
#include "services/powersync/schema.h"
#include "sync/sql_quote.h"
#include "sync/sync_database.h"
#include "temp_database.h"

namespace melliwax::testing {

namespace {

using Json = nlohmann::json;
using devbackend::testing::LocalBackend;

Json jsonOf(const sync::SqlValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::nullptr_t>) {
          return nullptr;
        } else {
          return v;
        }
      },
      value);
}

// The row without its id and its nulls.
Json comparable(Json row) {
  Json result = Json::object();
  for (auto& [name, value] : row.items()) {
    // An absent column and a null one thus compare equal: {"id": "a", "title": "x", "note": null}
    // becomes {"title": "x"}.
    if (name != "id" && !value.is_null()) result[name] = value;
  }
  return result;
}

// A user id of the backend goes into SQL text only when it is a plain UUID.
const std::string& checkedUserId(const std::string& userId) {
  // Admits only lower-case hex digits and hyphens, so no quote can end the SQL literal early.
  if (userId.empty() || userId.find_first_not_of("0123456789abcdef-") != std::string::npos) {
    throw std::invalid_argument("not a user id: " + userId);
  }
  return userId;
}

std::string bucketOf(const std::string& userId) { return "sync.bucket_of('" + checkedUserId(userId) + "')"; }

std::int64_t integerAt(const sync::Row& row, const char* column) {
  // A null or non-integer value reads as 0, but a column missing from the result throws.
  const auto* value = std::get_if<std::int64_t>(&row.at(column));
  return value ? *value : 0;
}

std::int64_t integerOf(const Json& row, const char* column) {
  const auto found = row.find(column);
  // A missing column reads as 0 here, which matters because comparable drops nulls.
  return found == row.end() || !found->is_number() ? 0 : found->get<std::int64_t>();
}

std::string textOf(const Json& row, const char* column) {
  const auto found = row.find(column);
  return found == row.end() || !found->is_string() ? std::string() : found->get<std::string>();
}

}  // namespace

LocalState readLocalState(const std::filesystem::path& file) {
  auto database = sync::SyncDatabase::open(file, melliwaxSchema(), kTestDatabaseKey);
  LocalState state;
  for (const auto& table : melliwaxSchema().tables) {
    // Local-only tables are skipped here and in serverRows alike, so the two sets cover the same
    // tables.
    if (table.localOnly) continue;
    for (const auto& row : database->getAll("SELECT * FROM " + sync::quoteIdentifier(table.name))) {
      Json object = Json::object();
      for (const auto& [name, value] : row) object[name] = jsonOf(value);
      state.rows[table.name + "/" + std::get<std::string>(row.at("id"))] = comparable(object);
    }
  }
  // Ordered by id, so that entries can be replayed in the order they were queued.
  for (const auto& row : database->getAll("SELECT id, tx_id, data FROM upload_queue ORDER BY id")) {
    state.queue.push_back(
        {integerAt(row, "id"), integerAt(row, "tx_id"), Json::parse(std::get<std::string>(row.at("data")))});
  }
  // One statement reads all three values, so they describe the same moment. `doubled` counts keys,
  // not surplus rows: three operations for one key in a bucket and one for another give 1.
  const auto ops = database->getAll(
      "SELECT (SELECT count(*) FROM sync_oplog) AS stored, "
      "(SELECT count(*) FROM (SELECT 1 FROM sync_oplog GROUP BY bucket, key HAVING count(*) > 1)) AS "
      "doubled, "
      "(SELECT coalesce(sum(add_checksum + op_checksum), 0) FROM sync_bucket) AS checksum");
  state.storedOps = integerAt(ops.front(), "stored");
  state.doubledOpKeys = integerAt(ops.front(), "doubled");
  // Keeps the sum modulo 2^32, so 4294967301 becomes 5.
  state.bucketChecksum = static_cast<std::uint32_t>(integerAt(ops.front(), "checksum"));
  return state;
}

RowSet serverRows(const std::string& userId) {
  RowSet rows;
  for (const auto& table : melliwaxSchema().tables) {
    if (table.localOnly) continue;
    // json_agg gives null for no rows; coalesce turns that into an empty array, so the result is
    // an empty set.
    const Json all = Json::parse(LocalBackend::shared().sql(
        "select coalesce(json_agg(t), '[]'::json)::text from public." + sync::quoteIdentifier(table.name) +
        " t where user_id = '" + checkedUserId(userId) + "'"));
    for (const auto& row : all) rows[table.name + "/" + row.at("id").get<std::string>()] = comparable(row);
  }
  return rows;
}

std::int64_t serverLastOp(const std::string& userId) {
  // A user without a bucket row gets 0 instead of an empty answer that stoll would reject.
  const std::string value = LocalBackend::shared().sql(
      "select coalesce((select last_op_id from sync.buckets where bucket = " + bucketOf(userId) + "), 0)");
  return std::stoll(value);
}

std::uint32_t serverChecksum(const std::string& userId) {
  const std::string value = LocalBackend::shared().sql(
      "select coalesce((select checksum from sync.buckets where bucket = " + bucketOf(userId) + "), 0)");
  // Parsed as a wide signed number first, so large values fit and negative ones wrap: -1 becomes
  // 4294967295, comparable with bucketChecksum.
  return static_cast<std::uint32_t>(std::stoll(value));
}

void replayEntry(RowSet& rows, const Json& entry) {
  const std::string key = entry.at("type").get<std::string>() + "/" + entry.at("id").get<std::string>();
  const std::string op = entry.at("op").get<std::string>();
  if (op == "DELETE") {
    rows.erase(key);
    return;
  }
  const auto found = rows.find(key);
  // Patching a row that is gone changes nothing, like an SQL UPDATE that matches no row.
  if (op == "PATCH" && found == rows.end()) return;
  // A PUT on an existing row merges into it: columns that the entry does not name keep their
  // values.
  Json& row = op == "PUT" && found == rows.end() ? rows[key] : found->second;
  if (!row.is_object()) row = Json::object();
  const Json data = entry.value("data", Json::object());
  for (const auto& [name, value] : data.items()) {
    // A null removes the column, the same form that comparable gives: {"title": "x", "note": "y"}
    // patched with {"note": null} leaves only the title.
    if (value.is_null()) {
      row.erase(name);
    } else {
      row[name] = value;
    }
  }
}

std::vector<std::string> counterMismatches(const RowSet& rows) {
  struct Counts {
    std::int64_t flowers = 0;
    std::int64_t sessions = 0;
    std::int64_t minutes = 0;
  };
  std::map<std::string, Counts> gardens;
  std::map<std::string, std::int64_t> pomodoros;
  // Counting needs a pass of its own: in key order "flowers/" comes before "focus_sessions/", so a
  // flower would be checked before its sessions were counted.
  for (const auto& [key, row] : rows) {
    if (key.rfind("flowers/", 0) == 0) ++gardens[textOf(row, "garden_id")].flowers;
    if (key.rfind("focus_sessions/", 0) == 0) {
      auto& garden = gardens[textOf(row, "garden_id")];
      ++garden.sessions;
      garden.minutes += integerOf(row, "duration_minutes");
      ++pomodoros[textOf(row, "flower_id")];
    }
  }
  std::vector<std::string> wrong;
  for (const auto& [key, row] : rows) {
    if (key.rfind("gardens/", 0) == 0) {
      // Both prefixes, "gardens/" and "flowers/", are 8 characters long, so the rest is the id. A
      // garden that no row refers to gets zero counts, and its stored counters must then be 0 or
      // absent.
      const Counts counted = gardens[key.substr(8)];
      if (integerOf(row, "flowers") != counted.flowers || integerOf(row, "sessions") != counted.sessions ||
          integerOf(row, "nectar_minutes") != counted.minutes) {
        wrong.push_back(key + " " + row.dump() + " counted " + std::to_string(counted.flowers) +
                        " flowers, " + std::to_string(counted.sessions) + " sessions, " +
                        std::to_string(counted.minutes) + " minutes");
      }
    } else if (key.rfind("flowers/", 0) == 0) {
      // Looked up by flower id alone; sessions whose flower is no longer in the set are not
      // reported.
      const std::int64_t counted = pomodoros[key.substr(8)];
      if (integerOf(row, "completed_pomodoros") != counted) {
        wrong.push_back(key + " " + row.dump() + " counted " + std::to_string(counted) + " sessions");
      }
    }
  }
  return wrong;
}

std::vector<std::string> differingKeys(const RowSet& left, const RowSet& right) {
  std::vector<std::string> keys;
  for (const auto& [key, row] : left) {
    const auto other = right.find(key);
    if (other == right.end() || other->second != row) keys.push_back(key);
  }
  // Adds only keys missing on the left, so no key appears twice: {a: 1, b: 2} against {b: 3, c: 4}
  // gives a, b, c.
  for (const auto& [key, row] : right) {
    if (!left.contains(key)) keys.push_back(key);
  }
  return keys;
}

}  // namespace melliwax::testing
