// The REST routes under /rest/v1: reads, inserts and upserts, updates, deletes and function
// calls, each run as real SQL under the caller's role and claims so that PostgreSQL's
// row-level security decides what the caller may see and write.
#pragma once

#include "context.h"

#include <httplib.h>

namespace devbackend {

void registerRestRoutes(httplib::Server& server, Context& context);

}  // namespace devbackend
