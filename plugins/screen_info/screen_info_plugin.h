/*
 * Declares the call that registers the screen geometry facility.
 */
#pragma once

#include "registry/plugin_registry.h"

void screen_info_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);
