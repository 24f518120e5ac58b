/*
 * Hosts the app's root widget and drives start-up through two idle callbacks. The first realize
 * queues start_app, which runs the entry point; mounting a root queues emit_first_frame, which
 * lays the view out and emits the signal. The id of a waiting source is kept in the instance,
 * reset by its callback and removed in dispose, so neither callback runs on a disposed view.
 */
#include "engine/app_view.h"

#include <string>
#include <vector>

#include "main.h"
#include "registry/plugin_registry.h"

struct _MwAppView {
  GtkBin parent_instance;
  MwAppProject* project;
  GdkRGBA background;
  guint start_source;
  gboolean started;
  gboolean first_frame;
  guint first_frame_source;
};

G_DEFINE_TYPE(MwAppView, mw_app_view, GTK_TYPE_BIN)

enum { SIGNAL_FIRST_FRAME, SIGNAL_COUNT };
static guint view_signals[SIGNAL_COUNT];

static gboolean start_app(gpointer data) {
  MwAppView* self = MW_APP_VIEW(data);
  // The source ends with this call; clearing its id keeps dispose from removing a source that no
  // longer exists.
  self->start_source = 0;
  std::vector<std::string> arguments;
  for (char** argument = mw_app_project_get_entrypoint_arguments(self->project); *argument != nullptr;
       ++argument) {
    arguments.emplace_back(*argument);
  }
  melliwax::appMain(self, std::move(arguments));
  return G_SOURCE_REMOVE;
}

static void mw_app_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(mw_app_view_parent_class)->realize(widget);
  MwAppView* self = MW_APP_VIEW(widget);
  // The entry point runs from the main loop, after the runner has registered its plug-ins.
  if (!self->started) {
    // A widget can be unrealized and realized again. This flag is not reset, so the entry point is
    // queued once per view.
    self->started = TRUE;
    self->start_source = g_idle_add(start_app, self);
  }
}

static gboolean mw_app_view_draw(GtkWidget* widget, cairo_t* cr) {
  // Painted before chaining up, so the child is drawn on top of the background.
  gdk_cairo_set_source_rgba(cr, &MW_APP_VIEW(widget)->background);
  cairo_paint(cr);
  return GTK_WIDGET_CLASS(mw_app_view_parent_class)->draw(widget, cr);
}

// The view holds the keyboard focus until the application's root is mounted; from then on
// keyboard navigation goes round the root's controls, which a focusable container would
// otherwise never hand it to.
static gboolean mw_app_view_focus(GtkWidget* widget, GtkDirectionType direction) {
  GtkWidget* root = gtk_bin_get_child(GTK_BIN(widget));
  if (root == nullptr) return GTK_WIDGET_CLASS(mw_app_view_parent_class)->focus(widget, direction);
  return gtk_widget_child_focus(root, direction);
}

static void mw_app_view_dispose(GObject* object) {
  MwAppView* self = MW_APP_VIEW(object);
  // GObject may run dispose more than once; the clear calls zero each field, which makes a second
  // run harmless.
  g_clear_handle_id(&self->start_source, g_source_remove);
  g_clear_handle_id(&self->first_frame_source, g_source_remove);
  g_clear_object(&self->project);
  G_OBJECT_CLASS(mw_app_view_parent_class)->dispose(object);
}

static void mw_app_view_class_init(MwAppViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = mw_app_view_dispose;
  GTK_WIDGET_CLASS(klass)->realize = mw_app_view_realize;
  GTK_WIDGET_CLASS(klass)->draw = mw_app_view_draw;
  GTK_WIDGET_CLASS(klass)->focus = mw_app_view_focus;
  view_signals[SIGNAL_FIRST_FRAME] = g_signal_new("first-frame", mw_app_view_get_type(), G_SIGNAL_RUN_LAST, 0,
                                                  nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}

static void mw_app_view_init(MwAppView* self) {
  gtk_widget_set_app_paintable(GTK_WIDGET(self), TRUE);
  gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
  gdk_rgba_parse(&self->background, "#000000");
}

MwAppView* mw_app_view_new(MwAppProject* project) {
  MwAppView* self = MW_APP_VIEW(g_object_new(mw_app_view_get_type(), nullptr));
  // The view takes its own reference, dropped in dispose; the caller keeps its own.
  self->project = MW_APP_PROJECT(g_object_ref(project));
  melliwax::plugins::PluginRegistry::instance().attachView(GTK_WIDGET(self));
  return self;
}

void mw_app_view_set_background_color(MwAppView* self, const GdkRGBA* color) {
  self->background = *color;
  gtk_widget_queue_draw(GTK_WIDGET(self));
}

static gboolean emit_first_frame(gpointer data) {
  MwAppView* self = MW_APP_VIEW(data);
  self->first_frame_source = 0;
  // Lay the root out at the window's size, so the first frame is complete when it is shown.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self));
  int width = 0;
  int height = 0;
  // An unset default size is reported as -1, and the MAX below then falls back to the natural
  // size. A default of 800x600 with a natural size of 640x700 gives 800x700.
  if (GTK_IS_WINDOW(toplevel)) gtk_window_get_default_size(GTK_WINDOW(toplevel), &width, &height);
  GtkRequisition natural{};
  // GTK expects a widget to be measured before it is allocated.
  gtk_widget_get_preferred_size(GTK_WIDGET(self), nullptr, &natural);
  GtkAllocation allocation{0, 0, MAX(width, natural.width), MAX(height, natural.height)};
  gtk_widget_size_allocate(GTK_WIDGET(self), &allocation);
  // Set before emitting, so a handler that asks mw_app_view_has_first_frame gets TRUE.
  self->first_frame = TRUE;
  g_signal_emit(self, view_signals[SIGNAL_FIRST_FRAME], 0);
  return G_SOURCE_REMOVE;
}

void mw_app_view_mount_root(MwAppView* self, GtkWidget* root) {
  // A GtkBin holds a single child, so the old root has to leave before the new one is added.
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(self)); old != nullptr) {
    gtk_container_remove(GTK_CONTAINER(self), old);
  }
  gtk_container_add(GTK_CONTAINER(self), root);
  gtk_widget_show(root);
  // Two mounts before the main loop runs share one pending source, and a mount after the first
  // frame queues nothing, so the signal is emitted at most once.
  if (!self->first_frame && self->first_frame_source == 0) {
    self->first_frame_source = g_idle_add(emit_first_frame, self);
  }
}

gboolean mw_app_view_has_first_frame(MwAppView* self) { return self->first_frame; }

// The argument is not used: the registry is one instance for the process.
melliwax::plugins::PluginRegistry& mw_app_view_get_registry(MwAppView*) {
  return melliwax::plugins::PluginRegistry::instance();
}
