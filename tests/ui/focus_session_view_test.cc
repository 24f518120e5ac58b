/*
 * Checks the focus view by itself, without a page, clock or database. Tests hand it FocusViewState
 * values through update() and read back texts, visibility, accessible names, the bee's picture and
 * the geometry. Input travels the other way, through the four callbacks given to the constructor
 * in the order toggle, start break, exit, sound. The view has to be in a shown window before a
 * control can count as mapped.
 */
#include "widgets/focus_session_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "scoped_language.h"
#include "ui_events.h"

namespace melliwax {
namespace {

using testing::pump;

// The states below fill pauseText even where no pause line may appear, so the view has to decide
// by the flags and not by whether a text is there.
FocusViewState running() {
  return {.running = true, .soundOff = true, .wingsFlapping = true, .timeText = "24:59", .pauseText = "2:00"};
}
// Leaves wingsFlapping at its default, which the wing test relies on to keep the bee at rest.
FocusViewState paused() {
  return {.running = false, .soundOff = false, .paused = true, .timeText = "24:30", .pauseText = "1:05"};
}
// The countdown is over but no break is offered yet, so neither the pause button nor the start
// button shows.
FocusViewState completing() { return {.completed = true, .timeText = "00:00", .pauseText = "2:00"}; }
FocusViewState completedWaiting() {
  FocusViewState state = completing();
  state.showStartBreak = true;
  return state;
}

// One state with the texts it should show in one language. The string fields double as visibility:
// an empty pauseButton, pauseLine or startBreak expects that control to be unmapped.
struct StateCase {
  const char* name;
  FocusViewState state;
  AppLanguage language;
  // Empty: the control is hidden.
  std::string pauseButton;
  std::string pauseLine;
  std::string startBreak;
  bool timeDimmed;
  std::string slider;
};

class FocusSessionViewStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(FocusSessionViewStateTest, ShowsTheTextsOfTheState) {
  const StateCase& c = GetParam();
  // Set before the view is built, and in force until after it is destroyed, so each text it makes
  // is in the language of the case.
  testing::ScopedLanguage language(c.language);
  FocusSessionView view({[] {}, [] {}, [] {}, [] {}});
  view.update(c.state);
  Gtk::Window window;
  testing::showInWindow(window, view, 480, 720);

  EXPECT_EQ(view.timeLabel().get_text(), c.state.timeText);
  EXPECT_EQ(view.timeLabel().get_style_context()->has_class("dimmed"), c.timeDimmed);
  // A widget is mapped only while it and its parents are shown, so this sees a control hidden
  // through its container as well.
  EXPECT_EQ(view.pauseButton().get_mapped(), !c.pauseButton.empty());
  if (!c.pauseButton.empty()) {
    EXPECT_EQ(view.pauseButton().label(), c.pauseButton);
    // A screen reader has to hear the same word that is on the button, Resume as well as Pause.
    EXPECT_EQ(view.pauseButton().get_accessible()->get_name(), c.pauseButton);
  }
  EXPECT_EQ(view.pauseLine().get_mapped(), !c.pauseLine.empty());
  if (!c.pauseLine.empty()) {
    EXPECT_EQ(view.pauseLine().get_text(), c.pauseLine);
  }
  EXPECT_EQ(view.startBreakButton().get_mapped(), !c.startBreak.empty());
  if (!c.startBreak.empty()) {
    EXPECT_EQ(view.startBreakLabel().get_text(), c.startBreak);
    EXPECT_EQ(view.startBreakButton().get_accessible()->get_name(), c.startBreak);
  }
  // Leaving and the sound settings stay within reach in each of the states, so these checks have
  // no condition.
  EXPECT_TRUE(view.exitSlider().get_mapped());
  EXPECT_EQ(view.exitSlider().label(), c.slider);
  EXPECT_TRUE(view.soundButton().get_mapped());
}

constexpr auto en = AppLanguage::english;
constexpr auto zh = AppLanguage::chinese;

// The first field becomes part of the test name, which GoogleTest wants unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, FocusSessionViewStateTest,
    ::testing::Values(StateCase{"RunningEnglish", running(), en, "Pause", "", "", false, "Slide to Exit"},
                      StateCase{"RunningChinese", running(), zh, "暂停", "", "", false, "滑动退出"},
                      StateCase{"PausedEnglish", paused(), en, "Resume", "Paused · auto-abandon in 1:05", "",
                                true, "Slide to Exit"},
                      StateCase{"PausedChinese", paused(), zh, "继续", "暂停中 · 1:05 后自动放弃本次采蜜", "",
                                true, "滑动退出"},
                      StateCase{"CompletingEnglish", completing(), en, "", "", "", false, "Slide to Exit"},
                      StateCase{"CompletedWaitingEnglish", completedWaiting(), en, "", "", "Start Break",
                                false, "Slide to Exit"},
                      StateCase{"CompletedWaitingChinese", completedWaiting(), zh, "", "", "开始休息", false,
                                "滑动退出"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records each callback by name, in order. The window is declared after the view and so destroyed
// before it, while the view it contains still exists.
class FocusSessionViewTest : public ::testing::Test {
 protected:
  FocusSessionViewTest()
      : view({[this] { actions.push_back("toggle"); }, [this] { actions.push_back("startBreak"); },
              [this] { actions.push_back("exit"); }, [this] { actions.push_back("sound"); }}) {
    testing::showInWindow(window, view, 480, 720);
  }

  std::vector<std::string> actions;
  FocusSessionView view;
  Gtk::Window window;
};

// The picture flips when the time text changes during flapping: working at 24:59, working_pause at
// 24:58, working at 24:57 and working_pause at 24:56.
TEST_F(FocusSessionViewTest, WingsAlternateWithEverySecondWhileRunningAndRestWhenPaused) {
  FocusViewState state = running();
  view.update(state);
  EXPECT_EQ(view.bee().asset(), "icons/working.svg") << "wings up for the first second";
  for (const char* text : {"24:58", "24:57", "24:56"}) {
    // A copy, not a reference, so that the update below cannot change the value it is compared
    // with.
    const std::string before = view.bee().asset();
    state.timeText = text;
    view.update(state);
    EXPECT_NE(view.bee().asset(), before) << text;
  }
  // Passes the same state again. Flipping on each call rather than on each new text would fail
  // here.
  view.update(state);
  EXPECT_EQ(view.bee().asset(), "icons/working_pause.svg") << "no new second, no beat";

  view.update(paused());
  EXPECT_EQ(view.bee().asset(), "icons/working_pause.svg");
  FocusViewState stillPaused = paused();
  // A new time text alone must not move the wings while wingsFlapping is unset.
  stillPaused.timeText = "24:29";
  view.update(stillPaused);
  EXPECT_EQ(view.bee().asset(), "icons/working_pause.svg");

  view.update(running());
  EXPECT_EQ(view.bee().asset(), "icons/working.svg") << "resumed: wings up again first";
}

TEST_F(FocusSessionViewTest, AccessibleNamesFollowEveryChangeOfStateAndLanguage) {
  // Reads the names of hidden controls too, which is why Start Break appears in each list although
  // these states do not show that button.
  const auto names = [this] {
    return std::vector<std::string>{
        view.soundButton().get_accessible()->get_name(), view.pauseButton().get_accessible()->get_name(),
        view.startBreakButton().get_accessible()->get_name(), view.timeLabel().get_accessible()->get_name()};
  };
  FocusViewState state = running();
  view.update(state);
  EXPECT_EQ(names(), (std::vector<std::string>{"Sound", "Pause", "Start Break", "24:59"}));
  state.timeText = "24:58";
  view.update(state);
  EXPECT_EQ(names(), (std::vector<std::string>{"Sound", "Pause", "Start Break", "24:58"}));
  view.update(paused());
  EXPECT_EQ(names(), (std::vector<std::string>{"Sound", "Resume", "Start Break", "24:30"}));
  {
    testing::ScopedLanguage chinese(AppLanguage::chinese);
    // The state equals the last one passed and just the language differs, so a view that skipped
    // equal states would keep the English names.
    view.update(paused());
    EXPECT_EQ(names(), (std::vector<std::string>{"声音", "继续", "开始休息", "24:30"}));
    view.update(running());
    EXPECT_EQ(names(), (std::vector<std::string>{"声音", "暂停", "开始休息", "24:59"}));
  }
  // The block has ended and restored English. Again the state is the one last shown, and the names
  // must still change back.
  view.update(running());
  EXPECT_EQ(names(), (std::vector<std::string>{"Sound", "Pause", "Start Break", "24:59"}));
}

TEST_F(FocusSessionViewTest, ControlsRunTheirActions) {
  view.update(running());
  pump();
  view.pauseButton().clicked();
  view.soundButton().clicked();
  // The start button is hidden while running, so the state changes first and pump() lets the new
  // layout take effect before the click and the drag.
  view.update(completedWaiting());
  pump();
  view.startBreakButton().clicked();
  testing::Pointer().drag(view.exitSlider(), 29, 28, 29 + 300, 28);
  pump();
  // Compared as one list, so a missing, doubled or swapped callback fails as well.
  EXPECT_EQ(actions, (std::vector<std::string>{"toggle", "sound", "startBreak", "exit"}));
}

TEST_F(FocusSessionViewTest, GeometryOfTheControls) {
  view.update(completedWaiting());
  pump();
  EXPECT_EQ(view.bee().get_allocated_width(), 160);
  EXPECT_EQ(view.bee().get_allocated_height(), 160);
  EXPECT_EQ(view.startBreakButton().get_allocated_width(), 240);
  EXPECT_EQ(view.startBreakButton().get_allocated_height(), 56);
  EXPECT_EQ(view.exitSlider().get_allocated_width(), 240);
  EXPECT_EQ(view.exitSlider().get_allocated_height(), 56);
  int x = 0;
  int y = 0;
  // Converts the slider's top left corner into the view's coordinates, since its own origin says
  // nothing about its place on the page.
  view.exitSlider().translate_coordinates(view, 0, 0, x, y);
  // The slider ends 32 pixels above the bottom edge and is centred: in a view of 480 by 720 its
  // corner lies at x = 120, y = 632.
  EXPECT_EQ(y + 56, view.get_allocated_height() - 32);
  EXPECT_EQ(x, (view.get_allocated_width() - 240) / 2);
  view.soundButton().translate_coordinates(view, 0, 0, x, y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 16);
}

}  // namespace
}  // namespace melliwax
