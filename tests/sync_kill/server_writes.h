// Rows the tests write straight into the backend's tables, as another device's uploads would
// arrive there. Each call is one transaction, so it forms one checkpoint of the sync stream.
#pragma once

#include <string>

namespace melliwax::testing {

// The account's first rows: gardens, flowers spread over them and sessions on the flowers.
void seedServer(const std::string& userId, int gardens, int flowers, int sessions);
// One round of another device's changes to the seeded rows: new flowers and sessions, renamed
// flowers, deleted flowers and sessions. `salt` picks the rows; `round` names the new ones.
void changeServer(const std::string& userId, const std::string& salt, int round);
// A garden with three flowers, its counter set; their ids start with "o".
void otherDeviceWrites(const std::string& userId, int round);

}  // namespace melliwax::testing
