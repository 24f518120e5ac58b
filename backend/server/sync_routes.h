// The sync stream (POST /sync/stream, NDJSON) and write checkpoints
// (GET /write-checkpoint2.json) over the op log the schema's triggers fill.
#pragma once

#include "context.h"

#include <httplib.h>

namespace devbackend {

void registerSyncRoutes(httplib::Server& server, Context& context);

}  // namespace devbackend
