/*
 * Turns the default GLib context until a condition holds or time runs out.
 */
#include "main_loop_wait.h"

#include <glib.h>

namespace melliwax::testing {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  // Asked once more, so a condition met by the last iteration counts.
  return done();
}

}  // namespace melliwax::testing
