#pragma once

#include <gtk/gtk.h>

#include "engine/app_project.h"

#ifdef __cplusplus
namespace melliwax::plugins {
class PluginRegistry;
}
#endif

G_BEGIN_DECLS

// The widget that hosts the app logic in the runner's window. Once realized it starts the
// app's entry point with the project's arguments; when the app has mounted its root and laid
// out its first frame, the view emits "first-frame".
G_DECLARE_FINAL_TYPE(MwAppView, mw_app_view, MW, APP_VIEW, GtkBin)

MwAppView* mw_app_view_new(MwAppProject* project);
void mw_app_view_set_background_color(MwAppView* view, const GdkRGBA* color);
// Places the app's root widget in the view and emits "first-frame" once it is laid out.
void mw_app_view_mount_root(MwAppView* view, GtkWidget* root);
gboolean mw_app_view_has_first_frame(MwAppView* view);

G_END_DECLS

#ifdef __cplusplus
// The registry the runner registers its plug-ins on.
melliwax::plugins::PluginRegistry& mw_app_view_get_registry(MwAppView* view);
#endif
