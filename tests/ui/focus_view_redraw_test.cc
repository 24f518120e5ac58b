// What a second of the countdown costs on screen: a new time text repaints the countdown and the
// bee (its wings beat with it) and nothing beside them.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <string>

#include "ui_events.h"
#include "widgets/focus_session_view.h"

namespace melliwax {
namespace {

using testing::pump;

FocusViewState runningAt(const std::string& timeText) {
  return {
      .running = true, .soundOff = true, .wingsFlapping = true, .timeText = timeText, .pauseText = "2:00"};
}

class FocusViewRedrawTest : public ::testing::Test {
 protected:
  FocusViewRedrawTest() : view({[] {}, [] {}, [] {}, [] {}}) {
    view.update(runningAt("24:59"));
    testing::showInWindow(window, view, 480, 720);
    pump(200);
    count("sound button", view.soundButton());
    count("bee", view.bee());
    count("time", view.timeLabel());
    count("pause button", view.pauseButton());
    count("exit slider", view.exitSlider());
  }

  void count(const std::string& name, Gtk::Widget& widget) {
    draws[name] = 0;
    widget.signal_draw().connect(
        [this, name](const Cairo::RefPtr<Cairo::Context>&) {
          ++draws[name];
          return false;
        },
        false);
  }

  FocusSessionView view;
  Gtk::Window window;
  std::map<std::string, int> draws;
};

TEST_F(FocusViewRedrawTest, ATickRepaintsTheCountdownAndTheBeeAlone) {
  // Every digit in every place, the widest and the narrowest: none moves anything else.
  for (const char* text : {"24:58", "11:11", "20:00", "09:59", "00:01", "00:00"}) {
    SCOPED_TRACE(text);
    for (auto& [name, draws] : draws) draws = 0;
    view.update(runningAt(text));
    pump(100);
    EXPECT_GE(draws["time"], 1);
    EXPECT_GE(draws["bee"], 1);
    for (const char* other : {"sound button", "pause button", "exit slider"}) {
      EXPECT_EQ(draws[other], 0) << other;
    }
  }
}

TEST_F(FocusViewRedrawTest, AnUpdateWithNothingNewRepaintsNothing) {
  for (auto& [name, draws] : draws) draws = 0;
  view.update(runningAt("24:59"));
  pump(100);
  for (const auto& [name, count] : draws) EXPECT_EQ(count, 0) << name;
}

}  // namespace
}  // namespace melliwax
