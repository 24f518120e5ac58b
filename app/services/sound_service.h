#pragma once

#include <memory>
#include <string>

#include "registry/audio_players.h"

namespace melliwax {

// The alert at the end of an interval and the white noise during it, each on a player of its
// own created with the service and kept for the life of the process. Errors of a player while
// it plays are reported as uncaught errors; nothing is caught from the callers' point of view.
class SoundService {
 public:
  // The shared instance, on the players of the audio-players plug-in.
  static SoundService& instance();

  SoundService(std::unique_ptr<plugins::AudioPlayer> alertPlayer,
               std::unique_ptr<plugins::AudioPlayer> noisePlayer);

  // "audios/" + the option in lower case + ".mp3", below the assets directory.
  static std::string alertAsset(const std::string& option);

  // Plays the alert once (also the preview of an alert).
  void playAlert(const std::string& alert);
  // Loops the noise from its beginning.
  void startNoise(const std::string& noise);
  void stopNoise();
  // Plays the noise once.
  void previewNoise(const std::string& noise);

 private:
  void playOn(plugins::AudioPlayer& player, const std::string& option, bool loop);

  std::unique_ptr<plugins::AudioPlayer> alertPlayer_;
  std::unique_ptr<plugins::AudioPlayer> noisePlayer_;
};

}  // namespace melliwax
