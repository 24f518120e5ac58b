#pragma once

#include <string>

#include "sync/crud.h"

struct sqlite3;

namespace melliwax::sync {

// Registers sync_crud_json(op, table, id, name1, value1, name2, value2, ...), which the
// upload triggers call to describe one write as a JSON text:
// {"op":"PUT","type":"gardens","id":"…","data":{"name":"…",…}}. A PUT leaves out null
// columns, a PATCH carries every column, a DELETE has no data.
bool registerCrudJsonFunction(sqlite3* db);

// One queued entry from its queue position, transaction and JSON text.
CrudEntry parseCrudEntry(std::int64_t clientId, std::int64_t transactionId, const std::string& json);

}  // namespace melliwax::sync
