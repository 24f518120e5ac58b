/*
 * Plays a sound without a gap by running two GStreamer pipelines in turn. The first decodes the
 * file into caps_ and pcm_; its end-of-stream message reaches busMessage, and decodingDone then
 * releases it, wraps the samples in sound_ and starts the second. There, appsrc asks needData for
 * one slice after another, which wraps round at the end. Streaming threads fill pcm_ and later
 * advance the play position, while bus messages are handled on the main loop. Either pipeline's
 * error ends in fail, which releases both before reporting.
 */
#include "looped_sound.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "player_parts.h"

namespace {

// Long enough that the pipeline wakes twice a second, short enough that a new volume is heard
// soon.
constexpr GstClockTime kBufferDuration = GST_SECOND / 2;

GstElement* make(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element == nullptr)
    throw std::runtime_error(std::string("the GStreamer element \"") + factory + "\" is not installed");
  return element;
}

GstElement* makeSink(const std::string& description) {
  return description.empty() ? make("autoaudiosink") : audioSinkFromDescription(description);
}

}  // namespace

LoopedSound::LoopedSound(const std::string& uri, const std::string& audioSink, double volume,
                         ErrorHandler onError)
    : audioSink_(audioSink), volume_(volume), onError_(std::move(onError)) {
  decoding_ = makeDecoding(uri);
  watch(decoding_, decodingWatch_);
  // A failure arrives as an error message on the bus.
  gst_element_set_state(decoding_, GST_STATE_PLAYING);
}

LoopedSound::~LoopedSound() {
  release(decoding_, decodingWatch_);
  release(playback_, playbackWatch_);
  if (caps_ != nullptr) gst_caps_unref(caps_);
  if (sound_ != nullptr) gst_buffer_unref(sound_);
}

// Before playback is built there is no volume element, so the value waits in volume_ until
// makePlayback applies it.
void LoopedSound::setVolume(double volume) {
  volume_ = volume;
  if (volumeElement_ != nullptr) g_object_set(volumeElement_, "volume", volume, nullptr);
}

GstElement* LoopedSound::makeDecoding(const std::string& uri) {
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* decoder = make("uridecodebin");
  converter_ = make("audioconvert");
  GstElement* filter = make("capsfilter");
  GstElement* sink = make("appsink");
  gst_bin_add_many(GST_BIN(pipeline), decoder, converter_, filter, sink, nullptr);
  g_object_set(decoder, "uri", uri.c_str(), nullptr);
  // Rate and channel count are left open, so the file's own are kept; decodingDone reads them back
  // from the caps.
  GstCaps* samples = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved");
  g_object_set(filter, "caps", samples, nullptr);
  gst_caps_unref(samples);
  // As fast as it decodes.
  g_object_set(sink, "sync", FALSE, "emit-signals", TRUE, nullptr);
  // The decoder is not linked here because its pads appear only once it has looked into the file;
  // decoderPadAdded completes the chain through converter_.
  gst_element_link_many(converter_, filter, sink, nullptr);
  g_signal_connect(decoder, "pad-added", G_CALLBACK(&LoopedSound::decoderPadAdded), this);
  g_signal_connect(sink, "new-sample", G_CALLBACK(&LoopedSound::decodedSample), this);
  return pipeline;
}

GstElement* LoopedSound::makePlayback() {
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* source = make("appsrc");
  GstElement* convert = make("audioconvert");
  GstElement* resample = make("audioresample");
  volumeElement_ = make("volume");
  GstElement* sink = makeSink(audioSink_);
  gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, volumeElement_, sink, nullptr);
  // Needs caps_ from the decoding, since raw samples do not describe themselves. The time format
  // matches the timestamps that needData sets.
  g_object_set(source, "caps", caps_, "format", GST_FORMAT_TIME, nullptr);
  g_object_set(volumeElement_, "volume", volume_, nullptr);
  if (!gst_element_link_many(source, convert, resample, volumeElement_, sink, nullptr)) {
    gst_object_unref(pipeline);
    volumeElement_ = nullptr;
    throw std::runtime_error("cannot link the elements that play the sound");
  }
  g_signal_connect(source, "need-data", G_CALLBACK(&LoopedSound::needData), this);
  return pipeline;
}

void LoopedSound::watch(GstElement* pipeline, guint& busWatch) {
  GstBus* bus = gst_element_get_bus(pipeline);
  // The watch keeps its own reference to the bus, so the one taken above can be dropped.
  busWatch = gst_bus_add_watch(bus, &LoopedSound::busMessage, this);
  gst_object_unref(bus);
}

// Takes both members by reference and clears them, so a second call for the same pipeline does
// nothing. That lets fail and the destructor release both pipelines whatever stage was reached.
void LoopedSound::release(GstElement*& pipeline, guint& busWatch) {
  if (pipeline == nullptr) return;
  g_source_remove(busWatch);
  busWatch = 0;
  // Joins the streaming threads, so no callback runs after this.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  pipeline = nullptr;
}

void LoopedSound::decoderPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<LoopedSound*>(data);
  GstPad* target = gst_element_get_static_pad(self->converter_, "sink");
  // The first audio stream; any other stream of the file stays unlinked.
  if (!gst_pad_is_linked(target)) gst_pad_link(pad, target);
  gst_object_unref(target);
}

GstFlowReturn LoopedSound::decodedSample(GstElement* sink, gpointer data) {
  auto* self = static_cast<LoopedSound*>(data);
  GstSample* sample = nullptr;
  g_signal_emit_by_name(sink, "pull-sample", &sample);
  if (sample == nullptr) return GST_FLOW_EOS;
  // The first sample's caps stand for the whole sound. They are copied because the sample is
  // released below.
  if (self->caps_ == nullptr) self->caps_ = gst_caps_copy(gst_sample_get_caps(sample));
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    self->pcm_.insert(self->pcm_.end(), map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void LoopedSound::decodingDone() {
  // Must come first: it ends the decoder's thread, after which pcm_ and caps_ can be read here
  // without a lock.
  release(decoding_, decodingWatch_);
  int channels = 0;
  if (caps_ != nullptr && gst_caps_get_size(caps_) > 0) {
    const GstStructure* format = gst_caps_get_structure(caps_, 0);
    gst_structure_get_int(format, "channels", &channels);
    gst_structure_get_int(format, "rate", &rate_);
  }
  if (channels <= 0 || rate_ <= 0) {
    fail("the file holds no sound");
    return;
  }
  // Signed 16-bit samples, one per channel.
  frameBytes_ = static_cast<std::size_t>(channels) * 2;
  // Drops an incomplete last frame, which would shift the channels on every later round. In stereo
  // a frame is 4 bytes, so 10 bytes become 8.
  pcm_.resize(pcm_.size() - pcm_.size() % frameBytes_);
  if (pcm_.empty()) {
    fail("the file holds no sound");
    return;
  }
  // The vector moves to the heap and belongs to the wrapped memory; the lambda deletes it once
  // neither sound_ nor a buffer sharing the memory needs it.
  auto* samples = new std::vector<std::uint8_t>(std::move(pcm_));
  sound_ = gst_buffer_new_wrapped_full(
      GST_MEMORY_FLAG_READONLY, samples->data(), samples->size(), 0, samples->size(), samples,
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); });
  // The exception has to end here, because this runs inside a GLib callback, which C++ exceptions
  // must not cross.
  try {
    playback_ = makePlayback();
  } catch (const std::exception& error) {
    fail(error.what());
    return;
  }
  watch(playback_, playbackWatch_);
  gst_element_set_state(playback_, GST_STATE_PLAYING);
}

// Pushes one buffer per request. At 44100 Hz in stereo, wanted is 22050 frames of 4 bytes, or
// 88200 bytes. A sound of 200000 bytes therefore goes out as 88200, 88200 and 23600 bytes, after
// which nextOffset_ is 0 again.
void LoopedSound::needData(GstElement* source, guint, gpointer data) {
  auto* self = static_cast<LoopedSound*>(data);
  const std::size_t total = gst_buffer_get_size(self->sound_);
  const std::size_t wanted =
      gst_util_uint64_scale_int(kBufferDuration, self->rate_, GST_SECOND) * self->frameBytes_;
  // Buffers end at the end of the sound, and the next one starts again at its beginning.
  const std::size_t size = std::min(wanted, total - self->nextOffset_);
  GstBuffer* buffer = gst_buffer_copy_region(self->sound_, GST_BUFFER_COPY_MEMORY, self->nextOffset_, size);
  const std::uint64_t frames = size / self->frameBytes_;
  // framesPushed_ never returns to 0, so timestamps keep rising across rounds. The duration is the
  // difference between two such times, so each buffer ends exactly where the next begins and
  // rounding does not add up.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_int(self->framesPushed_, GST_SECOND, self->rate_);
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale_int(self->framesPushed_ + frames, GST_SECOND, self->rate_) -
      GST_BUFFER_PTS(buffer);
  self->framesPushed_ += frames;
  self->nextOffset_ = (self->nextOffset_ + size) % total;
  GstFlowReturn result = GST_FLOW_OK;
  g_signal_emit_by_name(source, "push-buffer", buffer, &result);
  // The push-buffer signal, unlike the C function gst_app_src_push_buffer, does not take over the
  // reference.
  gst_buffer_unref(buffer);
}

gboolean LoopedSound::busMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<LoopedSound*>(data);
  // Only the end of the decoding pipeline moves things on. An error is handled alike for both
  // pipelines.
  const bool fromDecoding =
      self->decoding_ != nullptr && GST_MESSAGE_SRC(message) == GST_OBJECT(self->decoding_);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
      self->fail(playbackErrorOf(message));
      // The watch went with its pipeline.
      return G_SOURCE_REMOVE;
    case GST_MESSAGE_EOS:
      if (fromDecoding) {
        self->decodingDone();
        return G_SOURCE_REMOVE;
      }
      break;
    default:
      break;
  }
  return G_SOURCE_CONTINUE;
}

// The pipelines go first, so the handler runs when no streaming thread is left.
void LoopedSound::fail(const std::string& message) {
  release(decoding_, decodingWatch_);
  release(playback_, playbackWatch_);
  onError_(message);
}
