// The version manifest as a static file, the feedback endpoint, and the test-only routes.
#pragma once

#include "context.h"

#include <httplib.h>

namespace devbackend {

void registerSideRoutes(httplib::Server& server, Context& context);
// Only with --test-routes: mailbox, clock and fault injection under /__test/.
void registerTestRoutes(httplib::Server& server, Context& context);

}  // namespace devbackend
