#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

// What the engine view runs: the application bundle (its assets) and the arguments handed to
// the app logic's entry point.
G_DECLARE_FINAL_TYPE(MwAppProject, mw_app_project, MW, APP_PROJECT, GObject)

MwAppProject* mw_app_project_new();
void mw_app_project_set_entrypoint_arguments(MwAppProject* project, char** arguments);
// NULL-terminated; owned by the project.
char** mw_app_project_get_entrypoint_arguments(MwAppProject* project);
const char* mw_app_project_get_assets_path(MwAppProject* project);

G_END_DECLS
