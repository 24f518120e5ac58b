#pragma once

#include <gtk/gtk.h>

namespace melliwax::plugins {
class PluginRegistry;
}

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Creates the application object: non-unique, so every start is an independent instance.
MyApplication* my_application_new();

// Registers the platform plug-ins on the registry, in their fixed order.
void fl_register_plugins(melliwax::plugins::PluginRegistry& registry);
