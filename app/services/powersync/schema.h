#pragma once

#include "sync/schema.h"

namespace melliwax {

// The tables of the local database: gardens, flowers and focus sessions (synced) and the
// device's settings (local-only).
const sync::Schema& melliwaxSchema();

}  // namespace melliwax
