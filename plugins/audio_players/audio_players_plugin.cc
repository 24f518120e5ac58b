#include "audio_players_plugin.h"

#include <gst/gst.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using melliwax::plugins::AudioPlayer;
using melliwax::plugins::AudioPlayers;
using melliwax::plugins::PluginRegistrar;

// One GStreamer playbin. A loop re-queues the same file when the current play is about to
// finish, so the next play follows without a gap; a single play stops at its end.
class PlaybinAudioPlayer final : public AudioPlayer {
 public:
  explicit PlaybinAudioPlayer(const std::string& audioSink) {
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (playbin_ == nullptr) throw std::runtime_error("the GStreamer element \"playbin\" is not installed");
    gst_object_ref_sink(playbin_);
    if (!audioSink.empty()) {
      GError* error = nullptr;
      GstElement* sink = gst_parse_bin_from_description(audioSink.c_str(), TRUE, &error);
      if (sink == nullptr) {
        const std::string message = error != nullptr ? error->message : audioSink;
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("cannot play into \"" + audioSink + "\": " + message);
      }
      g_object_set(playbin_, "audio-sink", sink, nullptr);
    }
    g_signal_connect(playbin_, "about-to-finish", G_CALLBACK(&PlaybinAudioPlayer::aboutToFinish), this);
    GstBus* bus = gst_element_get_bus(playbin_);
    busWatch_ = gst_bus_add_watch(bus, &PlaybinAudioPlayer::busMessage, this);
    gst_object_unref(bus);
  }

  ~PlaybinAudioPlayer() override {
    g_source_remove(busWatch_);
    g_signal_handlers_disconnect_by_data(playbin_, this);
    gst_element_set_state(playbin_, GST_STATE_NULL);
    gst_object_unref(playbin_);
  }

  void play(const std::string& path, bool loop) override {
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (uri == nullptr) {
      const std::string message = error != nullptr ? error->message : path;
      if (error != nullptr) g_error_free(error);
      throw std::runtime_error("cannot play " + message);
    }
    gst_element_set_state(playbin_, GST_STATE_NULL);
    g_object_set(playbin_, "uri", uri, nullptr);
    {
      // about-to-finish runs on a streaming thread.
      std::lock_guard lock(mutex_);
      uri_ = uri;
      loop_ = loop;
    }
    g_free(uri);
    // A failure arrives as an error message on the bus, which stops the player; stopping it
    // here would flush that message away.
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
  }

  void setVolume(double volume) override { g_object_set(playbin_, "volume", volume, nullptr); }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      loop_ = false;
    }
    gst_element_set_state(playbin_, GST_STATE_NULL);
  }

 private:
  static void aboutToFinish(GstElement* playbin, gpointer data) {
    auto* self = static_cast<PlaybinAudioPlayer*>(data);
    std::lock_guard lock(self->mutex_);
    if (self->loop_) g_object_set(playbin, "uri", self->uri_.c_str(), nullptr);
  }

  static gboolean busMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<PlaybinAudioPlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string text = error != nullptr ? error->message : "unknown playback error";
        if (error != nullptr) g_error_free(error);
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
    return G_SOURCE_CONTINUE;
  }

  GstElement* playbin_ = nullptr;
  guint busWatch_ = 0;
  std::mutex mutex_;
  std::string uri_;
  bool loop_ = false;
};

class GStreamerAudioPlayers final : public AudioPlayers {
 public:
  explicit GStreamerAudioPlayers(std::string audioSink) : audioSink_(std::move(audioSink)) {}

  std::unique_ptr<AudioPlayer> createPlayer() override {
    GError* error = nullptr;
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
  registrar.registry().setAudioPlayers(createGStreamerAudioPlayers());
}
