// The synced rows of one account as the local database, the backend and a replay of the upload
// queue see them, in one comparable form.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace melliwax::testing {

// Rows keyed "table/id"; each is an object of its non-null columns, the id left out.
using RowSet = std::map<std::string, nlohmann::json>;

struct QueuedEntry {
  std::int64_t id = 0;
  std::int64_t transactionId = 0;
  nlohmann::json entry;  // {"op", "type", "id", "data"} as queued
};

struct LocalState {
  RowSet rows;
  std::vector<QueuedEntry> queue;
  std::int64_t storedOps = 0;        // live PUTs in the op log
  std::int64_t doubledOpKeys = 0;    // row keys held by more than one live PUT of a bucket
  std::uint32_t bucketChecksum = 0;  // the accumulated checksum of every bucket, summed
};

// Opens the child's database (never while the child runs) and reads it.
LocalState readLocalState(const std::filesystem::path& file);

// The account's rows in the backend's tables.
RowSet serverRows(const std::string& userId);
// The last op id and the checksum of the account's bucket in the backend's op log.
std::int64_t serverLastOp(const std::string& userId);
std::uint32_t serverChecksum(const std::string& userId);

// What the upload connector does with one queued entry, done to `rows`: an upsert for PUT, an
// update of the present row for PATCH, a delete for DELETE.
void replayEntry(RowSet& rows, const nlohmann::json& entry);

// The counters of gardens and flowers that do not equal their rows: a garden's `flowers`,
// `sessions` and `nectar_minutes`, a flower's `completed_pomodoros`. Empty when all match.
std::vector<std::string> counterMismatches(const RowSet& rows);

// The keys whose rows differ between the two sets (present in one only, or different).
std::vector<std::string> differingKeys(const RowSet& left, const RowSet& right);

}  // namespace melliwax::testing
