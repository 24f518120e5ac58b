#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync/schema.h"
#include "sync/sql_executor.h"

namespace melliwax::sync {

// The state the service announced and the client downloads towards.
struct Checkpoint {
  std::int64_t lastOpId = 0;
  std::optional<std::int64_t> writeCheckpoint;
  std::map<std::string, std::uint32_t> checksums;  // bucket name to checksum
};

// The download bookkeeping in the database: buckets with their checksum accumulators, the
// live PUTs of each (the op log), rows to re-evaluate, and the apply that publishes the op log
// to the schema's tables. Every function runs inside the caller's transaction.
namespace bucket_store {

// Every bucket held locally, with the op id to resume after.
std::vector<std::pair<std::string, std::int64_t>> resumePoints(SqlExecutor& db);

// Stores the ops of one `data` line of `bucket`, creating the bucket when it is new.
void storeOps(SqlExecutor& db, const std::string& bucket, const nlohmann::json& ops);

// Deletes buckets with their ops; their rows are re-evaluated by the next apply.
void deleteBuckets(SqlExecutor& db, const std::vector<std::string>& names);
// Deletes every local bucket the checkpoint does not list.
void deleteBucketsNotIn(SqlExecutor& db, const Checkpoint& checkpoint);

// The buckets whose accumulated checksums differ from the checkpoint's.
std::vector<std::string> mismatchedBuckets(SqlExecutor& db, const Checkpoint& checkpoint);

// After a checkpoint validated: every bucket resumes after it, and its write checkpoint is the
// latest one seen.
void markValidated(SqlExecutor& db, const Checkpoint& checkpoint);

// Whether downloaded rows may be published: nothing waits for upload and the last upload's
// write checkpoint has come back.
bool mayApply(SqlExecutor& db);

// The write checkpoint the last upload waits for; none when none is awaited.
std::optional<std::int64_t> targetWriteCheckpoint(SqlExecutor& db);

// Publishes the op log to the tables: each candidate row takes the data of its live PUT with
// the highest op id across buckets, or is deleted when none holds it. `nowMs` is recorded as
// the last sync time.
void apply(SqlExecutor& db, const Schema& schema, std::int64_t nowMs);

}  // namespace bucket_store
}  // namespace melliwax::sync
