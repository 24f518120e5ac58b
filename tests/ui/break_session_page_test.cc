/*
 * Runs the break page on a fake clock and checks its countdown, the ways it ends and the wake lock
 * it holds. open() pushes the page with services that report back into the fixture: a flag for the
 * wake lock, a list of tray titles and a count of closings. The tests then advance the clock or
 * act on the page, call settle() where it should close, and read those records.
 */
#include "pages/break_session_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "fake_clock.h"
#include "focus_page_fixture.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using std::chrono::seconds;
using testing::pump;
using testing::runUntil;

using testing::FlagInhibitor;

class BreakSessionPageTest : public ::testing::Test {
 protected:
  // screenKeptAwake is declared before wakeLock, so the flag exists before the inhibitor receives
  // it and outlives it.
  BreakSessionPageTest()
      : wakeLock(std::make_unique<FlagInhibitor>(screenKeptAwake)),
        navigator(root, clock),
        host(navigator, clock) {
    testing::showInWindow(window, host, 480, 720);
  }

  // The callback ignores the result and counts closings. The cast to a reference throws if another
  // page is on top.
  BreakSessionPage& open(bool longBreak, std::int64_t minutes) {
    navigator.push(
        std::make_unique<BreakSessionPage>(
            longBreak, minutes,
            BreakSessionServices{wakeLock, HapticService::instance(), clock, clock,
                                 [this](const std::string& title) { trayTitles.push_back(title); }}),
        [this](std::any) { ++closed; });
    EXPECT_TRUE(runUntil([this] { return !navigator.transitioning(); }));
    pump();
    return dynamic_cast<BreakSessionPage&>(navigator.topPage());
  }

  // The loop runs before the wait, because transitioning() is also false while a pop has not
  // started yet.
  void settle() {
    clock.advance(std::chrono::milliseconds(1));
    pump(100);
    runUntil([this] { return !navigator.transitioning(); });
  }

  testing::FakeClock clock;
  bool screenKeptAwake = false;
  WakeLockService wakeLock;
  std::vector<std::string> trayTitles;
  int closed = 0;
  Gtk::Window window;
  Gtk::Label root{"timer page"};
  Navigator navigator;
  OverlayHost host;
};

// The steps of 1, 298 and 1 seconds add up to 300. At 299 the page must still be open, so closing
// one tick early fails too. A finished countdown sends one empty tray title.
TEST_F(BreakSessionPageTest, FiveMinuteBreakCountsDownAndClosesItselfAfter300Ticks) {
  BreakSessionPage& page = open(false, 5);
  EXPECT_EQ(page.timeLabel().get_text(), "05:00");
  EXPECT_TRUE(screenKeptAwake);
  clock.advance(seconds(1));
  EXPECT_EQ(page.timeLabel().get_text(), "04:59");
  clock.advance(seconds(298));
  EXPECT_EQ(page.timeLabel().get_text(), "00:01");
  EXPECT_EQ(navigator.depth(), 1u);
  clock.advance(seconds(1));
  settle();
  EXPECT_EQ(navigator.depth(), 0u);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(screenKeptAwake);
  EXPECT_EQ(trayTitles, (std::vector<std::string>{""}));
}

// Both rounds share one fixture, so closed reaches 2 at the end. Ending a break by hand sends no
// tray title, unlike a countdown that runs out.
TEST_F(BreakSessionPageTest, CloseButtonAndEscapeEndTheBreakAtOnce) {
  for (const bool useEscape : {false, true}) {
    SCOPED_TRACE(useEscape ? "Escape" : "close button");
    BreakSessionPage& page = open(true, 15);
    EXPECT_EQ(page.timeLabel().get_text(), "15:00");
    EXPECT_EQ(page.closeButton().get_accessible()->get_name(), "Close");
    EXPECT_EQ(testing::missedByTab(window, page), "");
    clock.advance(seconds(3));
    if (useEscape) {
      testing::sendKey(page, GDK_KEY_Escape);
    } else {
      page.closeButton().clicked();
    }
    settle();
    EXPECT_EQ(navigator.depth(), 0u);
    EXPECT_FALSE(screenKeptAwake);
    EXPECT_TRUE(trayTitles.empty());
  }
  EXPECT_EQ(closed, 2);
}

// The page stays pushed throughout; what changes is whether its window is visible.
TEST_F(BreakSessionPageTest, HidingTheWindowReleasesTheWakeLockAndShowingItTakesItAgain) {
  open(false, 5);
  ASSERT_TRUE(screenKeptAwake);
  window.hide();
  pump();
  EXPECT_FALSE(screenKeptAwake);
  window.show();
  pump();
  EXPECT_TRUE(screenKeptAwake);
}

}  // namespace
}  // namespace melliwax
