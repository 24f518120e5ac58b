/*
 * Checks which audio player SoundService uses for each sound and what happens when playback fails.
 * Two fake players write their calls to one shared list, so the order across both can be compared.
 */
#include "services/sound_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "focus_fixture.h"
#include "recording_log.h"

namespace melliwax {
namespace {

using ::testing::ElementsAre;
using testing::FakeAudioPlayer;
using ::testing::HasSubstr;

TEST(SoundServiceTest, AlertAndNoiseGoToTheirOwnPlayers) {
  // Declared before the service, because the players it owns keep writing to this list.
  std::vector<std::string> calls;
  auto alert = std::make_unique<FakeAudioPlayer>("alert", calls);
  auto noise = std::make_unique<FakeAudioPlayer>("noise", calls);
  SoundService service(std::move(alert), std::move(noise));
  EXPECT_EQ(SoundService::alertAsset("Digital"), "audios/digital.mp3");
  service.playAlert("Bell");
  service.startNoise("Forest");
  service.previewNoise("Wind");
  service.stopNoise();
  // Each sound is preceded by a stop on the same player, so a new one replaces the old. Noise
  // loops, while a preview on the same player runs once.
  EXPECT_THAT(calls, ElementsAre("alert stop", "alert once bell.mp3", "noise stop", "noise loop forest.mp3",
                                 "noise stop", "noise once wind.mp3", "noise stop"));
}

TEST(SoundServiceTest, PlayerErrorsAreReportedAsUncaughtErrors) {
  auto output = std::make_unique<testing::RecordingLogOutput>();
  // Keep a handle on the entries before the logger takes ownership of the output.
  auto entries = output->entries;
  appFileLogger().setOutput(std::move(output));
  std::vector<std::string> calls;
  auto alert = std::make_unique<FakeAudioPlayer>("alert", calls);
  // Moving the unique_ptr does not move the player itself, so this reference stays valid while the
  // service lives.
  FakeAudioPlayer& alertPlayer = *alert;
  SoundService service(std::move(alert), std::make_unique<FakeAudioPlayer>("noise", calls));
  alertPlayer.failWhilePlaying("Resource not found.");
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->at(0).level, LogLevel::error);
  EXPECT_THAT(entries->at(0).text, HasSubstr("Unhandled exception"));
  EXPECT_THAT(entries->at(0).text, HasSubstr("audio player: Resource not found."));
}

}  // namespace
}  // namespace melliwax
