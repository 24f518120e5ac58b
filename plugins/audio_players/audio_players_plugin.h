#pragma once

#include <memory>
#include <string>

#include "registry/plugin_registry.h"

void audio_players_plugin_register_with_registrar(melliwax::plugins::PluginRegistrar& registrar);

// Players on GStreamer's playbin. `audioSink` describes the GStreamer elements to play into, as
// gst-launch writes them (for example "fakesink" in tests); empty means the desktop's default
// output.
std::unique_ptr<melliwax::plugins::AudioPlayers> createGStreamerAudioPlayers(
    const std::string& audioSink = {});
