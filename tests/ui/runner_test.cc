/*
 * Runs the whole application once inside the test process and checks its window, arguments and
 * plugin list after it has quit. An early idle source finds the still hidden window and connects a
 * map handler, which copies what it sees into an Observation on the test's stack and then queues
 * the window's destruction. The expectations come after g_application_run returns, so they read
 * the recorded values and not the window, which is gone by then.
 */
#include <gtest/gtest.h>

#include "engine/app_view.h"
#include "main.h"
#include "my_application.h"
#include "registry/plugin_registry.h"

namespace {

struct Observation {
  GtkWindow* window = nullptr;
  bool mapped = false;
  bool firstFrameBeforeMap = false;
  // This flag and hasTitleBar start at the value the test rejects, so a watcher or map handler
  // that never ran cannot pass as a good result.
  bool mappedBeforeAppStarted = true;
  std::string title;
  bool hasTitleBar = true;
  int width = 0;
  int height = 0;
};

void onMap(GtkWidget* widget, gpointer data) {
  auto* seen = static_cast<Observation*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  auto* view = MW_APP_VIEW(gtk_bin_get_child(GTK_BIN(window)));
  seen->mapped = true;
  seen->firstFrameBeforeMap = mw_app_view_has_first_frame(view);
  // GTK returns null for a window without a title, and a std::string must not be built from null.
  seen->title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
  seen->hasTitleBar = gtk_window_get_titlebar(window) != nullptr;
  gtk_window_get_default_size(window, &seen->width, &seen->height);
  // Done looking: end the program the way the app does.
  g_idle_add(
      [](gpointer) -> gboolean {
        // Destroying from an idle source lets the map signal finish first, so the window is not
        // torn down inside its own handler.
        melliwax::plugins::PluginRegistry::instance().windowManager().destroy();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// Runs on the first main-loop iteration, after activate built the (hidden) window and
// before the app logic starts.
gboolean watchWindow(gpointer data) {
  auto* seen = static_cast<Observation*>(data);
  GtkWidget* view = melliwax::plugins::PluginRegistry::instance().view();
  seen->window = GTK_WINDOW(gtk_widget_get_toplevel(view));
  seen->mappedBeforeAppStarted = gtk_widget_get_mapped(GTK_WIDGET(seen->window));
  g_signal_connect(seen->window, "map", G_CALLBACK(onMap), data);
  return G_SOURCE_REMOVE;
}

TEST(Runner, ShowsTheWindowAfterTheFirstFrameAndHandsOnTheArguments) {
  Observation seen;
  MyApplication* app = my_application_new();
  // The sources get raw pointers to seen and app, so both have to outlive the main loop.
  g_idle_add_full(G_PRIORITY_HIGH, watchWindow, &seen, nullptr);
  // A watchdog, so a window that never appears fails instead of hanging.
  const guint watchdog = g_timeout_add_seconds(
      30,
      [](gpointer app) -> gboolean {
        ADD_FAILURE() << "the window never appeared";
        g_application_quit(G_APPLICATION(app));
        return G_SOURCE_REMOVE;
      },
      app);

  const char* argv[] = {"melliwax", "alpha", "two words", "--flag=x", "", "alpha", nullptr};
  // The count of 6 is the program name plus five arguments, without the closing null. The empty
  // string and the second "alpha" show that arguments are neither dropped nor merged.
  const int status = g_application_run(G_APPLICATION(app), 6, const_cast<char**>(argv));
  // The watchdog holds an unowned pointer to app and must go before the reference is given up.
  g_source_remove(watchdog);
  g_object_unref(app);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_get_prgname(), std::string("com.quintarc.melliwax"));
  EXPECT_EQ(melliwax::entryArguments(),
            (std::vector<std::string>{"alpha", "two words", "--flag=x", "", "alpha"}));
  EXPECT_TRUE(seen.mapped);
  EXPECT_FALSE(seen.mappedBeforeAppStarted);
  EXPECT_TRUE(seen.firstFrameBeforeMap) << "the window was mapped before its first frame";
  // Xvfb runs no window manager: X11 without GNOME Shell gets the plain title.
  EXPECT_EQ(seen.title, "melliwax");
  EXPECT_FALSE(seen.hasTitleBar);
  EXPECT_EQ(seen.width, 800);
  EXPECT_EQ(seen.height, 600);
  EXPECT_EQ(melliwax::plugins::PluginRegistry::instance().registeredPlugins(),
            (std::vector<std::string>{"DeepLinksPlugin", "AudioPlayersPlugin", "TimezoneLookupPlugin",
                                      "ScreenInfoPlugin", "TrayPlugin", "UrlLauncherPlugin",
                                      "WindowManagerPlugin"}));
}

}  // namespace
