#pragma once

#include <functional>

namespace melliwax {

// Runs `task` soon on the GLib main loop of the default context; callable from any thread.
void postToMainLoop(std::function<void()> task);

}  // namespace melliwax
