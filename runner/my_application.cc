/*
 * Sets up the GTK application and its one window per activation. The command line handler stores
 * the arguments, registers the application and activates it; activation builds a hidden window
 * around the app view, passes the arguments on through the project, realizes the view and
 * registers the plug-ins on the view's registry. The view's first frame then shows the window, and
 * the window's first drawing queues the icon. The stored arguments belong to the application
 * object and must be in place before activation reads them.
 */
#include "my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "audio_players/audio_players_plugin.h"
#include "build_config.h"
#include "deep_links/deep_links_plugin.h"
#include "engine/app_view.h"
#include "screen_info/screen_info_plugin.h"
#include "timezone_lookup/timezone_lookup_plugin.h"
#include "tray/tray_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#include "window_manager/window_manager_plugin.h"

// GObject zero-fills the instance, so entry_arguments is null until the command line is handled;
// from then on it is an owned, null-terminated copy.
struct _MyApplication {
  GtkApplication parent_instance;
  char** entry_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

void fl_register_plugins(melliwax::plugins::PluginRegistry& registry) {
  using RegisterFunction = void (*)(melliwax::plugins::PluginRegistrar&);
  static const std::pair<const char*, RegisterFunction> plugins[] = {
      {"DeepLinksPlugin", deep_links_plugin_register_with_registrar},
      {"AudioPlayersPlugin", audio_players_plugin_register_with_registrar},
      {"TimezoneLookupPlugin", timezone_lookup_plugin_register_with_registrar},
      {"ScreenInfoPlugin", screen_info_plugin_register_with_registrar},
      {"TrayPlugin", tray_plugin_register_with_registrar},
      {"UrlLauncherPlugin", url_launcher_plugin_register_with_registrar},
      {"WindowManagerPlugin", window_manager_plugin_register_with_registrar},
  };
  // Registration follows the table from top to bottom, so moving an entry changes the order in
  // which the plug-ins are set up.
  for (const auto& [name, registerPlugin] : plugins) {
    auto registrar = registry.registrarForPlugin(name);
    registerPlugin(*registrar);
  }
}

static gboolean set_window_icon(gpointer window) {
  // The installed icon carries the application id's name, like the desktop entry.
  gtk_window_set_icon_name(GTK_WINDOW(window), melliwax::build::kApplicationId);
  return G_SOURCE_REMOVE;
}

// Looking the icon up loads the icon theme, which nothing else in the first frame needs: that
// takes milliseconds the window need not wait for, so the icon is set once the frame is drawn.
static gboolean window_drawn_cb(GtkWidget* window, cairo_t*, gpointer) {
  // The handler removes itself on its first run, otherwise each redraw would queue the icon again.
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(window_drawn_cb), nullptr);
  // The added reference keeps the window alive until the idle source is gone, even if the user
  // closes it first; GLib then releases it through g_object_unref.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, set_window_icon, g_object_ref(window), g_object_unref);
  return FALSE;
}

// The signal is connected swapped, so the application comes first and the emitting view second.
// Activation leaves the window hidden, and showing it here avoids an empty window before there is
// content.
static void first_frame_cb(MyApplication*, MwAppView* view) {
  gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

// A header bar, unless this is X11 under a window manager other than GNOME Shell.
static gboolean use_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    // g_strcmp0 accepts null, so an unnamed window manager counts as not being GNOME Shell.
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) return FALSE;
  }
#endif
  return TRUE;
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (use_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, "melliwax");
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, "melliwax");
  }

  gtk_window_set_default_size(window, 800, 600);
  g_signal_connect_after(window, "draw", G_CALLBACK(window_drawn_cb), nullptr);

  MwAppProject* project = mw_app_project_new();
  mw_app_project_set_entrypoint_arguments(project, self->entry_arguments);

  MwAppView* view = mw_app_view_new(project);
  GdkRGBA background_color;
  gdk_rgba_parse(&background_color, "#000000");
  mw_app_view_set_background_color(view, &background_color);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
  // Realizing creates the GDK resources without showing anything. The view must already be in the
  // window for this, and the first-frame handler is connected beforehand so that it cannot miss
  // the signal.
  gtk_widget_realize(GTK_WIDGET(view));

  fl_register_plugins(mw_app_view_get_registry(view));

  gtk_widget_grab_focus(GTK_WIDGET(view));
  g_object_unref(project);
}

// Returning TRUE tells GApplication that the command line is fully handled, so it does no parsing
// of its own. Started as "app --x file", the app logic receives "--x" and "file".
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // Everything after the program name belongs to the app logic.
  self->entry_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
  // Registration runs the startup handler, which has to happen before activation.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // Dispose may run more than once; clearing the pointer makes a second pass harmless.
  g_clear_pointer(&self->entry_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  // GTK 3 derives the X11 window class and the Wayland app id from the program name, so it is set
  // before GTK starts up, letting the desktop match the window to its desktop entry.
  g_set_prgname(melliwax::build::kApplicationId);
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id",
                                     melliwax::build::kApplicationId, "flags", G_APPLICATION_NON_UNIQUE,
                                     nullptr));
}
