#pragma once

#include <chrono>
#include <functional>

namespace melliwax::testing {

// Runs the default main context until `done` holds or `limit` passed; returns `done()`. Answers
// of the backend client and of web requests arrive there.
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace melliwax::testing
