#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A sound file played over and over without a gap. The file is decoded once, into memory, and
// then played from there in half-second buffers: playing the file itself decodes it again
// every time round and passes a buffer per compressed frame (some thirty a second) through
// the pipeline, which for a long loop cost several times what the sound does.
class LoopedSound {
 public:
  using ErrorHandler = std::function<void(const std::string& message)>;

  // Starts decoding `uri` and then plays it into the elements `audioSink` describes (as
  // gst-launch writes them; empty: the desktop's default output). Failures, also those of
  // decoding, reach `onError` on the main loop, after which the sound stays silent.
  LoopedSound(const std::string& uri, const std::string& audioSink, double volume, ErrorHandler onError);
  ~LoopedSound();
  LoopedSound(const LoopedSound&) = delete;
  LoopedSound& operator=(const LoopedSound&) = delete;

  void setVolume(double volume);

 private:
  static GstFlowReturn decodedSample(GstElement* sink, gpointer data);
  static void decoderPadAdded(GstElement* decoder, GstPad* pad, gpointer data);
  static void needData(GstElement* source, guint length, gpointer data);
  static gboolean busMessage(GstBus* bus, GstMessage* message, gpointer data);

  GstElement* makeDecoding(const std::string& uri);
  GstElement* makePlayback();
  void watch(GstElement* pipeline, guint& busWatch);
  void release(GstElement*& pipeline, guint& busWatch);
  void decodingDone();
  void fail(const std::string& message);

  std::string audioSink_;
  double volume_;
  ErrorHandler onError_;

  GstElement* decoding_ = nullptr;
  guint decodingWatch_ = 0;
  GstElement* converter_ = nullptr;
  // Filled on the decoder's streaming thread; read only once decoding has ended.
  std::vector<std::uint8_t> pcm_;
  GstCaps* caps_ = nullptr;

  GstElement* playback_ = nullptr;
  guint playbackWatch_ = 0;
  GstElement* volumeElement_ = nullptr;
  // The decoded sound as one buffer that the played buffers share, and where the next begins.
  GstBuffer* sound_ = nullptr;
  std::size_t frameBytes_ = 0;
  int rate_ = 0;
  std::size_t nextOffset_ = 0;
  std::uint64_t framesPushed_ = 0;
};
