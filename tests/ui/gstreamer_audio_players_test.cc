#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "audio_players/audio_players_plugin.h"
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

// The real players on GStreamer, playing into a fake sink.
TEST(GStreamerAudioPlayersTest, LoopsAnAssetAndReportsAMissingFile) {
  auto players = createGStreamerAudioPlayers("fakesink");
  auto player = players->createPlayer();
  std::vector<std::string> errors;
  player->signalError().connect([&](const std::string& message) { errors.push_back(message); });

  player->play(assetPath("audios/digital.mp3").string(), true);
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(1500));
  EXPECT_TRUE(errors.empty());
  player->stop();

  player->play(assetPath("audios/no-such-sound.mp3").string(), false);
  ASSERT_TRUE(runMainLoopUntil([&] { return !errors.empty(); }, std::chrono::milliseconds(10000)));
  EXPECT_FALSE(errors[0].empty());
}

}  // namespace
}  // namespace melliwax
