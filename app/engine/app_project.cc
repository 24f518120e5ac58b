/*
 * Keeps the entry point's arguments and the assets path as copies owned by the object and freed in
 * finalize. The argument list is non-null from init on, so a reader can walk it to its terminating
 * NULL without checking the list itself first.
 */
#include "engine/app_project.h"

#include "utils/app_paths.h"

struct _MwAppProject {
  GObject parent_instance;
  char** entrypoint_arguments;
  char* assets_path;
};

G_DEFINE_TYPE(MwAppProject, mw_app_project, G_TYPE_OBJECT)

static void mw_app_project_finalize(GObject* object) {
  MwAppProject* self = MW_APP_PROJECT(object);
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  g_clear_pointer(&self->assets_path, g_free);
  G_OBJECT_CLASS(mw_app_project_parent_class)->finalize(object);
}

static void mw_app_project_class_init(MwAppProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = mw_app_project_finalize;
}

static void mw_app_project_init(MwAppProject* self) {
  // One zeroed slot is an empty list: just the terminator. Passing null to the setter stores the
  // same.
  self->entrypoint_arguments = g_new0(char*, 1);
  self->assets_path = g_strdup(melliwax::assetsDirectory().c_str());
}

MwAppProject* mw_app_project_new() {
  return MW_APP_PROJECT(g_object_new(mw_app_project_get_type(), nullptr));
}

void mw_app_project_set_entrypoint_arguments(MwAppProject* self, char** arguments) {
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = arguments != nullptr ? g_strdupv(arguments) : g_new0(char*, 1);
}

char** mw_app_project_get_entrypoint_arguments(MwAppProject* self) { return self->entrypoint_arguments; }

const char* mw_app_project_get_assets_path(MwAppProject* self) { return self->assets_path; }
