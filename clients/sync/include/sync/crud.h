#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sync/sql_value.h"

namespace melliwax::sync {

enum class UpdateType { put, patch, remove };

// "PUT", "PATCH" or "DELETE".
const char* updateTypeName(UpdateType type);

// One queued local write to a synced table.
struct CrudEntry {
  std::int64_t clientId = 0;       // position in the upload queue
  std::int64_t transactionId = 0;  // shared by the writes of one local transaction
  UpdateType op = UpdateType::put;
  std::string table;
  std::string id;
  // The written column values (without `id`): every non-null column of an insert, the
  // changed columns of an update (every column when a row is offered again by setting its
  // owner); none for a delete.
  std::optional<ValueMap> opData;
};

// The oldest local transaction not yet uploaded. `complete` removes it from the queue.
struct CrudTransaction {
  std::int64_t transactionId = 0;
  std::vector<CrudEntry> crud;
  std::function<void()> complete;
};

}  // namespace melliwax::sync
