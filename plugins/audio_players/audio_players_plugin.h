#pragma once

#include "registry/plugin_registry.h"

void audio_players_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);
