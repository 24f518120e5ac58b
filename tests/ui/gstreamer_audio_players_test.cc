#include <glib.h>
#include <gmock/gmock.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_players/audio_players_plugin.h"
#include "temp_dir.h"
#include "utils/app_paths.h"

namespace melliwax {
namespace {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

bool hasElement(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (factory == nullptr) return false;
  gst_object_unref(factory);
  return true;
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

// The size of a file once it has stopped growing for half a second.
std::uintmax_t settledSize(const std::filesystem::path& file) {
  std::uintmax_t last = 0;
  auto changed = std::chrono::steady_clock::now();
  runMainLoopUntil(
      [&] {
        const auto size = sizeOf(file);
        if (size != last) {
          last = size;
          changed = std::chrono::steady_clock::now();
        }
        return last > 0 && std::chrono::steady_clock::now() - changed > std::chrono::milliseconds(500);
      },
      std::chrono::seconds(20));
  return last;
}

std::vector<std::int16_t> samplesOf(const std::filesystem::path& file) {
  const std::string bytes = testing::readFile(file);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The largest difference between `count` samples of two sounds from the given starts.
int largestDifference(const std::vector<std::int16_t>& a, std::size_t aStart,
                      const std::vector<std::int16_t>& b, std::size_t bStart, std::size_t count) {
  int largest = 0;
  for (std::size_t i = 0; i < count; ++i)
    largest = std::max(largest, std::abs(a[aStart + i] - b[bStart + i]));
  return largest;
}

// Rounding: the two ways of playing may convert the decoder's samples in different orders.
constexpr int kTolerance = 2;

// The real players on GStreamer. The decoded sound goes, as fast as it can be decoded, into a
// file of plain 8 kHz mono samples, so its size tells how much was played.
TEST(GStreamerAudioPlayersTest, PlaysAnAssetOnceOrOverAndOverAndReportsAMissingFile) {
  gst_init(nullptr, nullptr);
  if (!hasElement("playbin") || !(hasElement("mpg123audiodec") || hasElement("avdec_mp3"))) {
    GTEST_SKIP() << "GStreamer's playbin or an mp3 decoder is not installed";
  }
  testing::TempDir directory;
  const auto sinkInto = [](const std::filesystem::path& file) {
    return createGStreamerAudioPlayers(
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=8000 ! filesink "
        "location=\"" +
        file.string() + "\"");
  };
  const std::string asset = assetPath("audios/digital.mp3").string();
  std::vector<std::string> errors;

  const auto oncePlayed = directory / "once.raw";
  auto onceSink = sinkInto(oncePlayed);
  auto once = onceSink->createPlayer();
  once->signalError().connect([&](const std::string& message) { errors.push_back(message); });
  once->play(asset, false);
  const auto onePlay = settledSize(oncePlayed);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // digital.mp3 lasts about 1.8 s: 8000 samples of two bytes a second.
  EXPECT_GT(onePlay, 8000u * 2);
  EXPECT_LT(onePlay, 8000u * 2 * 4) << "a single play stops at its end";

  const auto loopPlayed = directory / "loop.raw";
  auto loopSink = sinkInto(loopPlayed);
  auto loop = loopSink->createPlayer();
  loop->signalError().connect([&](const std::string& message) { errors.push_back(message); });
  loop->play(asset, true);
  EXPECT_TRUE(runMainLoopUntil([&] { return sizeOf(loopPlayed) > onePlay * 3; }, std::chrono::seconds(20)))
      << "a loop plays the asset again after its end";
  loop->stop();
  const auto stoppedAt = settledSize(loopPlayed);
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(sizeOf(loopPlayed), stoppedAt) << "stop ends the loop";
  EXPECT_TRUE(errors.empty());

  // The loop is the sound itself over and over, without a gap where it starts again: the
  // second time round matches the first play but for the resampler's edges.
  const auto once16 = samplesOf(oncePlayed);
  const auto loop16 = samplesOf(loopPlayed);
  const std::size_t period = once16.size();
  ASSERT_GT(loop16.size(), 2 * period);
  constexpr std::size_t kEdge = 64;
  EXPECT_LE(largestDifference(loop16, kEdge, once16, kEdge, period - 2 * kEdge), kTolerance);
  EXPECT_LE(largestDifference(loop16, period + kEdge, once16, kEdge, period - 2 * kEdge), kTolerance);

  for (const bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "loop" : "single play");
    errors.clear();
    loop->play(assetPath("audios/no-such-sound.mp3").string(), looping);
    ASSERT_TRUE(runMainLoopUntil([&] { return !errors.empty(); }, std::chrono::milliseconds(10000)));
    EXPECT_FALSE(errors[0].empty());
  }
}

TEST(GStreamerAudioPlayersTest, AnOutputThatCannotBeMadeIsRefusedWithGStreamersReason) {
  gst_init(nullptr, nullptr);
  if (!hasElement("playbin")) GTEST_SKIP() << "GStreamer's playbin is not installed";
  auto players = createGStreamerAudioPlayers("no-such-element-anywhere");
  try {
    players->createPlayer();
    FAIL() << "a player was made for an output that does not exist";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("cannot play into \"no-such-element-anywhere\""));
  }
}

}  // namespace
}  // namespace melliwax
