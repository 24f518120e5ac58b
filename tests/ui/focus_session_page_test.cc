/*
 * Drives the focus page by advancing the fixture's clock and checks what follows on screen, in the
 * session rows and in the preferences. A test opens the page with inputs(minutes, auto break),
 * moves garden.clock and, where pages change, calls settle() before it looks at the navigator. The
 * fixture's counters and lists, such as prompts, sounds and closedCallbacks, gather what the page
 * asked of its surroundings. Depth 0 means that the root page alone is left.
 */
#include "pages/focus_session_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <algorithm>
#include <set>

#include <string>
#include <vector>

#include "focus_page_fixture.h"
#include "pages/break_session_page.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "write_failures.h"

namespace melliwax {
namespace {

using std::chrono::seconds;
using testing::pump;
using testing::runUntil;

// GoogleTest builds a new object for each test, so counters, preferences and database rows do not
// carry over. FocusPageFixture is a separate base because the screenshot tests use it as a plain
// local object.
class FocusSessionPageTest : public ::testing::Test, public testing::FocusPageFixture {};

// Two minutes make 120 ticks, advanced as 1 + 118 + 1 so that the state one second before the end
// can be checked: 00:01 on the label and no row yet.
TEST_F(FocusSessionPageTest, CompletionRecordsOneSessionAndAutoBreakReplacesThePage) {
  FocusSessionPage& page = open(inputs(2, true));
  EXPECT_EQ(page.view().timeLabel().get_text(), "02:00");
  EXPECT_TRUE(screenKeptAwake);

  garden.clock.advance(seconds(1));
  EXPECT_EQ(page.view().timeLabel().get_text(), "01:59");
  garden.clock.advance(seconds(118));
  EXPECT_EQ(page.view().timeLabel().get_text(), "00:01");
  EXPECT_EQ(sessions(true), 0);

  garden.clock.advance(seconds(1));  // the 120th tick
  settle();
  EXPECT_EQ(sessions(true), 1);
  EXPECT_EQ(sessions(false), 0);
  // The garden is credited with the two minutes once; a completion handled twice would give 4.
  EXPECT_EQ(garden.intColumn("gardens", gardenId, "nectar_minutes"), 2);
  EXPECT_EQ(preferences.getInt(preference::kFocusCount), 1);
  // The key marks a focus interval that is not yet stored, so it has to be gone once the row is
  // written.
  EXPECT_FALSE(preferences.containsKey(preference::kActiveFocusStartedAt));

  // The break page took the focus page's place: one page above the root, counting 01:00.
  ASSERT_EQ(navigator.depth(), 1u);
  auto* breakPage = dynamic_cast<BreakSessionPage*>(&navigator.topPage());
  ASSERT_NE(breakPage, nullptr);
  EXPECT_FALSE(breakPage->engine().longBreak());
  EXPECT_EQ(breakPage->timeLabel().get_text(), "01:00");
  // Being replaced by the break counts as closing the focus page, and the callback must not run
  // again when the break ends.
  EXPECT_EQ(closedCallbacks, 1);
  // With auto break on there is nothing to ask the user; the test below, with it off, expects one
  // prompt.
  EXPECT_EQ(prompts, 0);
  EXPECT_TRUE(screenKeptAwake);
  EXPECT_TRUE(testing::focusWithin(window, *breakPage)) << "keyboard focus followed the break page";

  // The break counts down and returns to the root page.
  garden.clock.advance(seconds(59));
  EXPECT_EQ(breakPage->timeLabel().get_text(), "00:01");
  garden.clock.advance(seconds(1));
  settle();
  EXPECT_EQ(navigator.depth(), 0u);
  EXPECT_FALSE(screenKeptAwake);
  EXPECT_EQ(sessions(true), 1);
  EXPECT_EQ(trayTitles, (std::vector<std::string>{"", ""}));
}

TEST_F(FocusSessionPageTest, WithoutAutoBreakTheViewOffersStartBreakAndExitRecordsNothing) {
  preferences.setInt(preference::kFocusCount, 3);  // this interval is the 4th: a long break follows
  FocusSessionPage& page = open(inputs(1, false));
  // Completion hides the pause button, so the focus is put there first to show that it is handed
  // to the start button rather than lost.
  page.view().pauseButton().grab_focus();
  garden.clock.advance(seconds(60));
  settle();
  ASSERT_EQ(&navigator.topPage(), &page);
  FocusSessionView& view = page.view();
  EXPECT_EQ(window.get_focus(), &view.startBreakButton()) << "the keyboard moves on with the bar";
  EXPECT_EQ(view.timeLabel().get_text(), "00:00");
  // Dimming belongs to a pause; a finished countdown stands still too but keeps its full colour.
  EXPECT_FALSE(view.timeLabel().get_style_context()->has_class("dimmed"));
  EXPECT_FALSE(view.pauseButton().get_mapped());
  EXPECT_TRUE(view.startBreakButton().get_mapped());
  EXPECT_TRUE(view.exitSlider().get_mapped());
  EXPECT_EQ(prompts, 1);
  EXPECT_FALSE(screenKeptAwake);

  view.startBreakButton().clicked();
  settle();
  auto* breakPage = dynamic_cast<BreakSessionPage*>(&navigator.topPage());
  ASSERT_NE(breakPage, nullptr);
  EXPECT_TRUE(breakPage->engine().longBreak());
  // The fixture's long break lasts two minutes and its short one, seen in the test above, one
  // minute, so the label also tells which was chosen.
  EXPECT_EQ(breakPage->timeLabel().get_text(), "02:00");
  EXPECT_EQ(sessions(true), 1);
  EXPECT_EQ(sessions(false), 0);
}

TEST_F(FocusSessionPageTest, ExitAfterCompletionClosesWithoutAnotherRow) {
  FocusSessionPage& page = open(inputs(1, false));
  garden.clock.advance(seconds(60));
  settle();
  // Drags along the middle of the 56 pixel high slider. The 300 pixels exceed its width of 240, so
  // the knob reaches the end whatever its exact travel.
  testing::Pointer().drag(page.view().exitSlider(), 29, 28, 29 + 300, 28);
  settle();
  EXPECT_EQ(navigator.depth(), 0u);
  EXPECT_EQ(sessions(true), 1);
  // The same slide abandons a running session, but here the interval is already stored as
  // completed and must not gain a second, abandoned row.
  EXPECT_EQ(sessions(false), 0);
  EXPECT_EQ(closedCallbacks, 1);
}

// Auto break is on, yet an exit after 30 of 1500 seconds leads back to the root page and not to a
// break.
TEST_F(FocusSessionPageTest, SlideToExitWhileRunningRecordsAnAbandonedSession) {
  FocusSessionPage& page = open(inputs(25, true));
  garden.clock.advance(seconds(30));
  testing::Pointer().drag(page.view().exitSlider(), 29, 28, 29 + 300, 28);
  settle();
  EXPECT_EQ(navigator.depth(), 0u);
  EXPECT_EQ(sessions(false), 1);
  EXPECT_EQ(sessions(true), 0);
  // The user chose to leave, so no message is due, unlike the abandonment after a long pause.
  EXPECT_EQ(host.currentSnackbar(), nullptr);
  EXPECT_FALSE(screenKeptAwake);
  EXPECT_FALSE(preferences.containsKey(preference::kActiveFocusStartedAt));
}

TEST_F(FocusSessionPageTest, ACompletionThatCannotBeSavedIsToldAndTheUserCanGoOn) {
  FocusSessionPage& page = open(inputs(1, true));
  {
    // The guard covers the completion alone. It ends with the block, before the break is started,
    // so what is checked afterwards does not depend on writes still failing.
    testing::FailingSessionWrites refused(garden.database);
    garden.clock.advance(seconds(60));
    settle();
  }
  // Auto break is on, but a failed save holds it back so that the message can be read before the
  // page changes.
  ASSERT_EQ(&navigator.topPage(), &page) << "the break waits for the user";
  ASSERT_NE(host.currentSnackbar(), nullptr);
  EXPECT_EQ(host.currentSnackbar()->text(),
            "This session could not be saved (is the disk full?). It is kept and will be saved the next time "
            "melliwax starts.");
  EXPECT_EQ(page.view().timeLabel().get_text(), "00:00");
  EXPECT_TRUE(page.view().startBreakButton().get_mapped());
  EXPECT_EQ(sessions(true), 0);
  // The key stays because the row is missing; together with the message it stands for the session
  // still to be saved.
  EXPECT_TRUE(preferences.containsKey(preference::kActiveFocusStartedAt));

  page.view().startBreakButton().clicked();
  settle();
  EXPECT_NE(dynamic_cast<BreakSessionPage*>(&navigator.topPage()), nullptr);
  EXPECT_TRUE(preferences.containsKey(preference::kActiveFocusStartedAt)) << "kept for the next start";
}

// The pause has its own countdown of 120 seconds, advanced as 1 + 118 + 1: the line reads 1:59,
// then 0:01, and the last second abandons the session.
TEST_F(FocusSessionPageTest, SpacePausesAndAPauseOfTwoMinutesAbandonsWithAMessageBelow) {
  FocusSessionPage& page = open(inputs(25, true));
  garden.clock.advance(seconds(10));
  ASSERT_TRUE(testing::focusWithin(window, page)) << "keyboard focus moved into the page";
  // Space pauses whichever control has the focus, without pressing it.
  testing::sendKey(page, GDK_KEY_space);
  pump();
  FocusSessionView& view = page.view();
  EXPECT_TRUE(view.pauseLine().get_mapped());
  EXPECT_EQ(view.pauseLine().get_text(), "Paused · auto-abandon in 2:00");
  EXPECT_EQ(view.pauseButton().label(), "Resume");
  EXPECT_TRUE(view.timeLabel().get_style_context()->has_class("dimmed"));
  EXPECT_EQ(view.bee().asset(), "icons/working_pause.svg");
  EXPECT_FALSE(screenKeptAwake);

  garden.clock.advance(seconds(1));
  EXPECT_EQ(view.pauseLine().get_text(), "Paused · auto-abandon in 1:59");
  garden.clock.advance(seconds(118));
  EXPECT_EQ(view.pauseLine().get_text(), "Paused · auto-abandon in 0:01");
  // One second before the limit nothing may be recorded, since the user can still resume.
  EXPECT_EQ(sessions(false), 0);

  garden.clock.advance(seconds(1));
  settle();
  EXPECT_EQ(navigator.depth(), 0u);
  EXPECT_EQ(sessions(false), 1);
  ASSERT_NE(host.currentSnackbar(), nullptr);
  EXPECT_EQ(host.currentSnackbar()->text(), "Paused for over 2 minutes — this session was abandoned.");
}

// A pause of 90 seconds stays under the limit of two minutes and costs no focus time: the label
// still reads 25:00 afterwards and the next tick gives 24:59.
TEST_F(FocusSessionPageTest, SpaceResumesAPause) {
  FocusSessionPage& page = open(inputs(25, true));
  testing::sendKey(page, GDK_KEY_space);
  garden.clock.advance(seconds(90));
  testing::sendKey(page, GDK_KEY_space);
  pump();
  EXPECT_FALSE(page.view().pauseLine().get_mapped());
  EXPECT_EQ(page.view().pauseButton().label(), "Pause");
  EXPECT_TRUE(screenKeptAwake);
  EXPECT_EQ(page.view().timeLabel().get_text(), "25:00");
  garden.clock.advance(seconds(1));
  EXPECT_EQ(page.view().timeLabel().get_text(), "24:59");
}

TEST_F(FocusSessionPageTest, TabVisitsTheSoundButtonThePauseBarAndTheExitSliderInTurn) {
  FocusSessionPage& page = open(inputs(25, true));
  testing::activateWindow(window);
  FocusSessionView& view = page.view();
  const std::vector<Gtk::Widget*> controls = {&view.soundButton(), &view.pauseButton(), &view.exitSlider()};
  const std::vector<Gtk::Widget*> focusable = testing::focusableWidgets(window);
  // Compared as sets, so this check is about missing or surplus controls; the order is left to the
  // comparison of the cycle below.
  EXPECT_EQ(std::set(focusable.begin(), focusable.end()), std::set(controls.begin(), controls.end()))
      << "nothing else takes the keyboard";

  std::vector<Gtk::Widget*> cycle = testing::tabCycle(window);
  ASSERT_EQ(cycle.size(), controls.size());
  // From wherever it starts, Tab goes round in reading order.
  std::rotate(cycle.begin(), std::find(cycle.begin(), cycle.end(), controls.front()), cycle.end());
  EXPECT_EQ(cycle, controls);

  // With the keyboard on the exit slider, Space still pauses rather than moving the knob.
  view.exitSlider().grab_focus();
  // Sent to the window rather than to the page, so the key takes the route of a real press past
  // the focused slider.
  testing::sendKey(window, GDK_KEY_space);
  EXPECT_EQ(view.pauseButton().label(), "Resume");
}

TEST_F(FocusSessionPageTest, SoundSheetSavesEveryChangeAndTheNoiseFollows) {
  FocusSessionPage& page = open(inputs(25, true));
  EXPECT_EQ(page.view().state().soundOff, true);
  page.view().soundButton().clicked();
  pump();
  ModalLayer* layer = OverlayHost::of(page).topModal();
  ASSERT_NE(layer, nullptr);
  auto* sheet = testing::findDescendant<FocusSoundSettingsSheet>(*layer);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(testing::missedByTab(window, *layer), "");

  // Drops what opening the page recorded, so the list compared below holds just the calls caused
  // by the switch.
  sounds.clear();
  sheet->noiseSwitch().control().set_active(true);
  pump();
  EXPECT_EQ(preferences.getBool(preference::kWhiteNoiseEnabled), true);
  // The old noise is stopped before the new one starts, and with no noise chosen yet the page
  // falls back to rain.
  EXPECT_EQ(sounds, (std::vector<std::string>{"noise stop", "noise play audios/rain.mp3 loop"}));
  EXPECT_FALSE(page.view().state().soundOff);

  sheet->noiseChips().chip(2).clicked();
  pump();
  // A chosen chip is previewed, saved and played on the page; the exact list shows that switching
  // the noise on gave no preview of its own.
  EXPECT_EQ(previews, (std::vector<std::string>{"Ocean"}));
  EXPECT_EQ(preferences.getString(preference::kWhiteNoise), "Ocean");
  EXPECT_EQ(sounds.back(), "noise play audios/ocean.mp3 loop");
}

}  // namespace
}  // namespace melliwax
