#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <sstream>
#include <string>
#include <vector>

#include "garden_fixture.h"
#include "pages/focus_session_page.h"
#include "services/preferences_store.h"
#include "services/screen_idle_inhibitor.h"
#include "temp_dir.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax::testing {

// An audio player that writes what it is asked to do into a log.
class RecordingPlayer : public plugins::AudioPlayer {
 public:
  RecordingPlayer(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void play(const std::string& path, bool loop) override;
  void setVolume(double) override {}
  void stop() override;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Screen-idle inhibition as a flag the test reads.
class FlagInhibitor : public ScreenIdleInhibitor {
 public:
  explicit FlagInhibitor(bool& inhibited) : inhibited_(inhibited) {}
  void setInhibited(bool inhibited) override { inhibited_ = inhibited; }

 private:
  bool& inhibited_;
};

// The focus and break pages over a root page in a shown window: a temporary encrypted
// database with a default garden, a preferences file of its own, a fake clock, recording
// audio players and a fake idle inhibitor. Analytics has no backend (nothing is sent).
struct FocusPageFixture {
  FocusPageFixture(int width = 480, int height = 720);

  FocusPageServices services();
  // A 25-minute interval by default, credited to the default garden, breaks of 1 and 2 minutes.
  FocusSessionInputs inputs(std::int64_t workMinutes = 25, bool autoBreak = false);
  // Pushes the focus page and waits for its entrance to finish.
  FocusSessionPage& open(const FocusSessionInputs& inputs);
  // Lets the pages' own leaving (scheduled on the clock, then idle work) run.
  void settle();
  std::int64_t sessions(bool completed);

  GardenFixture garden;
  TempDir directory;
  AppFileLogger logger;
  PreferencesStore preferences;
  ActiveFocusStore activeFocus;
  bool screenKeptAwake = false;
  WakeLockService wakeLock;
  std::ostringstream console;
  AnalyticsService analytics;
  std::vector<std::string> sounds;
  SoundService sound;
  std::vector<std::string> trayTitles;
  std::vector<std::string> previews;
  int prompts = 0;
  int closedCallbacks = 0;
  std::string gardenId;

  Gtk::Window window;
  Gtk::Label root{"timer page"};
  Navigator navigator;
  OverlayHost host;
};

}  // namespace melliwax::testing
