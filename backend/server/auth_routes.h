// The account routes under /auth/v1: sign-up, password and code sign-in, recovery, refresh
// with rotation, the current user, sign-out. Users and sessions live in PostgreSQL.
#pragma once

#include "context.h"

#include <httplib.h>

namespace devbackend {

void registerAuthRoutes(httplib::Server& server, Context& context);

}  // namespace devbackend
