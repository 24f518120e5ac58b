/*
 * Declares the call that puts the deep-link facility into the registry.
 */
#pragma once

#include "registry/plugin_registry.h"

void deep_links_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);
