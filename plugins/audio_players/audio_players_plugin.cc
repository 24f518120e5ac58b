#include "audio_players_plugin.h"

#include <stdexcept>

namespace {

using melliwax::plugins::PluginRegistrar;

// Placeholder until sound playback lands (issue #6): creating a player fails with a plain
// message, which the sound service reports as a player error.
class SilentAudioPlayers final : public melliwax::plugins::AudioPlayers {
 public:
  std::unique_ptr<melliwax::plugins::AudioPlayer> createPlayer() override {
    throw std::runtime_error("audio playback is not implemented yet");
  }
};

}  // namespace

void audio_players_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setAudioPlayers(std::make_unique<SilentAudioPlayers>());
}
