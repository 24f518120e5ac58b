#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>

namespace melliwax::plugins {

// One player of one sound file, played once or in a loop.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void play(const std::string& path, bool loop) = 0;
  virtual void setVolume(double volume) = 0;
  virtual void stop() = 0;

  // Errors of the player while it plays; they do not stop the caller.
  sigc::signal<void(const std::string&)>& signalError() { return error_; }

 protected:
  sigc::signal<void(const std::string&)> error_;
};

class AudioPlayers {
 public:
  virtual ~AudioPlayers() = default;
  virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

}  // namespace melliwax::plugins
