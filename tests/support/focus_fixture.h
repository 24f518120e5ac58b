#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "garden_fixture.h"
#include "recording_log.h"
#include "recording_uploader.h"
#include "registry/audio_players.h"
#include "services/active_focus_store.h"
#include "services/analytics_service.h"
#include "services/focus_session_engine.h"
#include "services/haptic_service.h"
#include "services/notification_service.h"
#include "services/preferences_store.h"
#include "services/screen_idle_inhibitor.h"
#include "services/sound_service.h"
#include "services/wake_lock_service.h"
#include "temp_dir.h"
#include "write_failures.h"

namespace melliwax::testing {

// An audio player that writes what it is asked to do into a shared list.
class FakeAudioPlayer final : public plugins::AudioPlayer {
 public:
  FakeAudioPlayer(std::string name, std::vector<std::string>& calls)
      : name_(std::move(name)), calls_(calls) {}
  void play(const std::string& path, bool loop) override;
  void setVolume(double) override {}
  void stop() override { calls_.push_back(name_ + " stop"); }
  void failWhilePlaying(const std::string& message) { error_.emit(message); }

 private:
  std::string name_;
  std::vector<std::string>& calls_;
};

// Screen-idle inhibition that remembers each switch.
class FakeInhibitor final : public ScreenIdleInhibitor {
 public:
  void setInhibited(bool inhibited) override { switches.push_back(inhibited); }
  std::vector<bool> switches;
};

// The collaborators of a focus page over a temporary encrypted database, temporary
// preferences, a fake clock and fakes for the platform (audio, inhibition, tray).
struct FocusFixture {
  FocusFixture();

  FocusSessionServices services();
  // Flushes analytics and returns every uploaded event row since the last call.
  std::vector<nlohmann::json> takeEvents();
  std::vector<std::string> takeEventNames();
  std::int64_t completedSessions() { return garden.count("focus_sessions", "is_completed = 1"); }
  std::int64_t abandonedSessions() { return garden.count("focus_sessions", "is_completed = 0"); }
  // The keys of the saved interval still present.
  std::vector<std::string> savedKeys() const;

  GardenFixture garden;
  FakeClock& clock = garden.clock;
  GardenRepository repository;
  TempDir directory;
  RecordingLogger log;
  PreferencesStore preferences;
  ActiveFocusStore activeFocus;
  FakeInhibitor* inhibitor;
  WakeLockService wakeLock;
  NotificationService notifications;
  HapticService haptics;
  RecordingUploader* uploader = nullptr;
  std::ostringstream console;
  AnalyticsService analytics;
  std::vector<std::string> soundCalls;
  FakeAudioPlayer* alertPlayer;
  FakeAudioPlayer* noisePlayer;
  SoundService sound;
  std::vector<std::string> trayTitles;
  int harvestPrompts = 0;

 private:
  std::size_t eventsSeen_ = 0;
};

}  // namespace melliwax::testing
