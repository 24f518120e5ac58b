/*
 * Puts real focus and break pages into a shown window over a fake clock, with platform effects
 * recorded in plain members. The constructor inserts a default garden and shows the window, open()
 * pushes a page with the bundle from services(), and settle() lets a leaving page finish. Both
 * kinds of page share the wake lock, the clock and the tray list.
 */
#include "focus_page_fixture.h"

#include <gtest/gtest.h>

#include "ui_events.h"

namespace melliwax::testing {

// Keeps the path from its last "audios/" on, so "/build/audios/a.mp3" looped on "alert" is logged
// as "alert play audios/a.mp3 loop". A path without that part is logged whole.
void RecordingPlayer::play(const std::string& path, bool loop) {
  // The asset's name, without the assets directory of the build in front.
  const auto audios = path.rfind("audios/");
  log_.push_back(name_ + " play " + (audios == std::string::npos ? path : path.substr(audios)) +
                 (loop ? " loop" : ""));
}

void RecordingPlayer::stop() { log_.push_back(name_ + " stop"); }

// The sound lists and the flag are declared before the services that refer to them, so they are
// built earlier and destroyed later.
FocusPageFixture::FocusPageFixture(int width, int height)
    : logger(garden.clock),
      preferences(directory / "preferences.json", logger),
      activeFocus(preferences, garden.repository, garden.clock, logger),
      wakeLock(std::make_unique<FlagInhibitor>(screenKeptAwake)),
      analytics([]() -> std::unique_ptr<DesktopAnalyticsSink> { throw std::runtime_error("no backend"); },
                console),
      sound(std::make_unique<RecordingPlayer>("alert", sounds),
            std::make_unique<RecordingPlayer>("noise", sounds)),
      navigator(root, garden.clock),
      host(navigator, garden.clock) {
  // The row must exist before inputs() is called, since inputs() credits the interval to this id.
  gardenId = garden.insertGardenRow(garden.owner, true, 0);
  showInWindow(window, host, width, height);
}

FocusPageServices FocusPageFixture::services() {
  // One callback serves focus and break sessions alike, so trayTitles holds the titles of both in
  // the order they were set.
  auto tray = [this](const std::string& title) { trayTitles.push_back(title); };
  // Notifications and haptics are process-wide instances, so unlike the other services their state
  // is not fresh for each fixture.
  return {FocusSessionServices{garden.repository, preferences, activeFocus, wakeLock,
                               NotificationService::instance(), HapticService::instance(), analytics,
                               garden.clock, garden.clock, [this]() -> SoundService& { return sound; }, tray,
                               [this] { ++prompts; }, logger},
          BreakSessionServices{wakeLock, HapticService::instance(), garden.clock, garden.clock, tray},
          SoundPreview{[this](const std::string& alert) { previews.push_back(alert); },
                       [this](const std::string& noise) { previews.push_back(noise); }}};
}

FocusSessionInputs FocusPageFixture::inputs(std::int64_t workMinutes, bool autoBreak) {
  FocusSessionInputs in;
  in.workMinutes = workMinutes;
  in.shortBreakMinutes = 1;
  in.longBreakMinutes = 2;
  in.longBreakAfter = 4;
  in.autoBreak = autoBreak;
  in.gardenId = gardenId;
  return in;
}

FocusSessionPage& FocusPageFixture::open(const FocusSessionInputs& in) {
  openFocusPage(
      root, in, [this] { ++closedCallbacks; }, services());
  // A timeout here marks the test as failed but does not stop it.
  EXPECT_TRUE(runUntil([this] { return !navigator.transitioning(); }));
  pump();
  // The cast to a reference throws std::bad_cast when another kind of page is on top.
  return dynamic_cast<FocusSessionPage&>(navigator.topPage());
}

void FocusPageFixture::settle() {
  // The fake clock moves only when told to, so work due at the present moment or within a
  // millisecond needs this step. The pages' transition can start only after that work has run,
  // hence the pump before the wait.
  garden.clock.advance(std::chrono::milliseconds(1));
  pump(100);
  runUntil([this] { return !navigator.transitioning(); });
  pump();
}

std::int64_t FocusPageFixture::sessions(bool completed) {
  return garden.count("focus_sessions", "is_completed = ?", {std::int64_t{completed ? 1 : 0}});
}

}  // namespace melliwax::testing
