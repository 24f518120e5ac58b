/*
 * Plays sound files through GStreamer, with a playbin for a single play and a LoopedSound for a
 * loop. Starting either one first silences both, and the two share the volume and output
 * description kept in the player. A path that cannot become a URI throws to the caller, while
 * playback failures of both kinds are emitted through error_. Messages from the playbin arrive
 * through a bus watch, so they need a running GLib main loop.
 */
#include "audio_players_plugin.h"

#include <gst/gst.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "looped_sound.h"
#include "player_parts.h"

namespace {

using melliwax::plugins::AudioPlayer;
using melliwax::plugins::AudioPlayers;
using melliwax::plugins::PluginRegistrar;

// One GStreamer playbin for a single play, which stops at its end; a loop is a LoopedSound.
class PlaybinAudioPlayer final : public AudioPlayer {
 public:
  explicit PlaybinAudioPlayer(const std::string& audioSink) : audioSink_(audioSink) {
    // The output first: a description that cannot be made throws before anything is held.
    GstElement* sink = audioSink.empty() ? nullptr : audioSinkFromDescription(audioSink);
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (playbin_ == nullptr) {
      // A new element has a floating reference; taking it and dropping it at once frees the sink.
      if (sink != nullptr) gst_object_unref(gst_object_ref_sink(sink));
      throw std::runtime_error("the GStreamer element \"playbin\" is not installed");
    }
    // Turns the floating reference into one this object owns and releases in its destructor.
    gst_object_ref_sink(playbin_);
    if (sink != nullptr) g_object_set(playbin_, "audio-sink", sink, nullptr);
    GstBus* bus = gst_element_get_bus(playbin_);
    // The watch keeps a bare pointer to this object, so the destructor must remove it.
    busWatch_ = gst_bus_add_watch(bus, &PlaybinAudioPlayer::busMessage, this);
    gst_object_unref(bus);
  }

  ~PlaybinAudioPlayer() override {
    // The loop goes first because its error callback captures this. The playbin must be in the
    // NULL state before its last reference is dropped.
    looped_.reset();
    g_source_remove(busWatch_);
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_object_unref(playbin_);
  }

  void play(const std::string& path, bool loop) override {
    GError* error = nullptr;
    // Done before anything is stopped, so a path that cannot be converted leaves the current sound
    // playing.
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (uri == nullptr) {
      const std::string message = error != nullptr ? error->message : path;
      if (error != nullptr) g_error_free(error);
      throw std::runtime_error("cannot play " + message);
    }
    looped_.reset();
    // Besides ending the last play, this lets the playbin take up a new URI when it starts again.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    if (loop) {
      // Copied so that the C string is freed before the constructor below can throw.
      const std::string loopUri = uri;
      g_free(uri);
      try {
        looped_ = std::make_unique<LoopedSound>(loopUri, audioSink_, volume_,
                                                [this](const std::string& message) { error_.emit(message); });
      } catch (const std::exception& error) {
        error_.emit(error.what());
      }
      return;
    }
    g_object_set(playbin_, "uri", uri, nullptr);
    g_free(uri);
    // A failure arrives as an error message on the bus, which stops the player; stopping it
    // here would flush that message away.
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
  }

  void setVolume(double volume) override {
    // Remembered for a loop that is started later; the playbin keeps its own setting between
    // plays.
    volume_ = volume;
    g_object_set(playbin_, "volume", volume, nullptr);
    if (looped_) looped_->setVolume(volume);
  }

  void stop() override {
    looped_.reset();
    gst_element_set_state(playbin_, GST_STATE_NULL);
  }

 private:
  static gboolean busMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<PlaybinAudioPlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        const std::string text = playbackErrorOf(message);
        // Stopped before the error is emitted, so a listener that calls play() at once does not
        // have its new sound cut off.
        gst_element_set_state(self->playbin_, GST_STATE_NULL);
        self->error_.emit(text);
        break;
      }
      case GST_MESSAGE_EOS:
        gst_element_set_state(self->playbin_, GST_STATE_NULL);
        break;
      default:
        break;
    }
    // Keeps the watch for later plays and busWatch_ valid for the destructor.
    return G_SOURCE_CONTINUE;
  }

  std::string audioSink_;
  GstElement* playbin_ = nullptr;
  guint busWatch_ = 0;
  double volume_ = 1.0;
  std::unique_ptr<LoopedSound> looped_;
};

class GStreamerAudioPlayers final : public AudioPlayers {
 public:
  explicit GStreamerAudioPlayers(std::string audioSink) : audioSink_(std::move(audioSink)) {}

  std::unique_ptr<AudioPlayer> createPlayer() override {
    GError* error = nullptr;
    // Runs for every player; once GStreamer is initialised, further calls have no effect.
    if (!gst_init_check(nullptr, nullptr, &error)) {
      const std::string message = error != nullptr ? error->message : "GStreamer could not be initialised";
      if (error != nullptr) g_error_free(error);
      throw std::runtime_error(message);
    }
    return std::make_unique<PlaybinAudioPlayer>(audioSink_);
  }

 private:
  std::string audioSink_;
};

}  // namespace

std::unique_ptr<AudioPlayers> createGStreamerAudioPlayers(const std::string& audioSink) {
  return std::make_unique<GStreamerAudioPlayers>(audioSink);
}

void audio_players_plugin_register_with_registrar(PluginRegistrar& registrar) {
  // Makes no GStreamer call yet, so a failed initialisation shows up in createPlayer, not at
  // registration.
  registrar.registry().setAudioPlayers(createGStreamerAudioPlayers());
}
