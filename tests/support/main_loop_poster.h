#pragma once

#include <chrono>
#include <functional>

namespace melliwax::testing {

// Hands a task to the GLib main loop of the default context, from any thread: what the
// backend client is given to deliver its answers.
void postToTestMainLoop(std::function<void()> task);

// Runs the default main context until `done` holds or `limit` passed; returns `done()`.
bool runMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace melliwax::testing
