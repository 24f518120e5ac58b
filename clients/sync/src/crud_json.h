#pragma once

#include <string>

#include "sync/crud.h"

struct sqlite3;

namespace melliwax::sync {

// Registers sync_crud_json(op, table, id, columns...), which the upload triggers call to
// describe one write as a JSON text: {"op":"PUT","type":"gardens","id":"…","data":{…}}.
// A PUT passes name/value pairs and leaves out null columns; a PATCH passes
// name/changed/value triples and carries the changed columns (nulls included); a DELETE
// passes no columns and has no data.
bool registerCrudJsonFunction(sqlite3* db);

// One queued entry from its queue position, transaction and JSON text.
CrudEntry parseCrudEntry(std::int64_t clientId, std::int64_t transactionId, const std::string& json);

}  // namespace melliwax::sync
