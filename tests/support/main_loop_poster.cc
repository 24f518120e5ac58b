/*
 * Passes tasks to the default GLib context and turns that context while a test waits.
 */
#include "main_loop_poster.h"

#include <glib.h>

namespace melliwax::testing {

void postToTestMainLoop(std::function<void()> task) {
  // The heap copy outlives this call, and GLib deletes it through the last callback once the task
  // is done.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        // Makes the task run once.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // The iteration never blocks, so the deadline is still checked when nothing arrives.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

}  // namespace melliwax::testing
