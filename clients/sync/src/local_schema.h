#pragma once

#include <cstdint>

#include "sync/schema.h"

namespace melliwax::sync {

class SqliteConnection;

// Brings the file up to the schema in one transaction: the schema's tables (a missing table
// is created, a missing column added), their indexes, the client's bookkeeping tables and
// the triggers that queue every write to a synced table for upload. Returns the next
// upload transaction id.
std::int64_t prepareLocalSchema(SqliteConnection& connection, const Schema& schema);

// The client's own tables, emptied by disconnect-and-clear (client_id excepted).
inline constexpr const char* kBookkeepingTables[] = {"sync_bucket",  "sync_oplog",   "sync_updated_row",
                                                     "sync_untyped", "upload_queue", "sync_kv"};

}  // namespace melliwax::sync
