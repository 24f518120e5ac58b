#include "utils/main_loop_post.h"

#include <glib.h>

namespace melliwax {

void postToMainLoop(std::function<void()> task) {
  // An idle source rather than an invocation: from the main thread itself the task still runs
  // later, never inside the caller.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace melliwax
