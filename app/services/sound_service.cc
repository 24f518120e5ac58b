/*
 * Plays bundled sounds on two players, one for alerts and one for noise, so an alert does not cut
 * off a running noise. An option name becomes an asset path, and the chosen player is stopped
 * before it starts the new sound. Errors signalled by the players go to the uncaught-error
 * reporter.
 */
#include "services/sound_service.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "registry/plugin_registry.h"
#include "utils/app_paths.h"
#include "utils/uncaught_errors.h"

namespace melliwax {

namespace {

class AudioPlayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void reportPlayerErrors(plugins::AudioPlayer& player) {
  player.signalError().connect([](const std::string& message) {
    // The exception is wrapped without being thrown, so nothing unwinds through the player's
    // signal.
    reportUncaughtError(std::make_exception_ptr(AudioPlayerError("audio player: " + message)));
  });
}

}  // namespace

SoundService& SoundService::instance() {
  static SoundService service = [] {
    auto& players = plugins::PluginRegistry::instance().audioPlayers();
    return SoundService(players.createPlayer(), players.createPlayer());
  }();
  return service;
}

SoundService::SoundService(std::unique_ptr<plugins::AudioPlayer> alertPlayer,
                           std::unique_ptr<plugins::AudioPlayer> noisePlayer)
    : alertPlayer_(std::move(alertPlayer)), noisePlayer_(std::move(noisePlayer)) {
  reportPlayerErrors(*alertPlayer_);
  reportPlayerErrors(*noisePlayer_);
}

// The option "Rain" gives "audios/rain.mp3"; the asset files must therefore have lower-case names.
std::string SoundService::alertAsset(const std::string& option) {
  std::string lower = option;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "audios/" + lower + ".mp3";
}

void SoundService::playAlert(const std::string& alert) { playOn(*alertPlayer_, alert, false); }

void SoundService::startNoise(const std::string& noise) { playOn(*noisePlayer_, noise, true); }

void SoundService::stopNoise() { noisePlayer_->stop(); }

// Shares the noise player, so a preview ends a looping noise, which does not resume afterwards.
void SoundService::previewNoise(const std::string& noise) { playOn(*noisePlayer_, noise, false); }

void SoundService::playOn(plugins::AudioPlayer& player, const std::string& option, bool loop) {
  player.stop();
  player.play(assetPath(alertAsset(option)).string(), loop);
}

}  // namespace melliwax
