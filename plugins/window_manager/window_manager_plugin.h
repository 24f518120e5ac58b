/*
 * Declares the function that installs the GTK window manager in a registrar's registry.
 */
#pragma once

#include "registry/plugin_registry.h"

void window_manager_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);
