/*
 * Declares the function that installs the URL launcher in a registrar's registry.
 */
#pragma once

#include "registry/plugin_registry.h"

void url_launcher_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);
