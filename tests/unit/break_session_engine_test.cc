/*
 * Runs break countdowns on a fake clock and checks the display, the wake lock, the tray title and
 * the finished signal. The engine starts counting when it is constructed, and each clock.advance
 * runs the ticks that fall due. Its effects are read back from the fakes held by the test class.
 */
#include "services/break_session_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "focus_fixture.h"

namespace melliwax {
namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using testing::FakeClock;
using testing::FakeInhibitor;

class BreakSessionEngineTest : public ::testing::Test {
 protected:
  BreakSessionServices services() {
    // One fake clock fills both clock slots, so a test moves all of the engine's time with a
    // single call.
    return {wakeLock, haptics, clock, clock,
            [this](const std::string& title) { trayTitles.push_back(title); }};
  }

  FakeClock clock;
  // wakeLock takes ownership through its unique_ptr; this pointer is just for looking and must not
  // be deleted. It has to be declared first, as members are initialised in order.
  FakeInhibitor* inhibitor = new FakeInhibitor;
  WakeLockService wakeLock{std::unique_ptr<ScreenIdleInhibitor>(inhibitor)};
  HapticService haptics;
  std::vector<std::string> trayTitles;
};

TEST_F(BreakSessionEngineTest, ShortBreakEndsOnItsLastTick) {
  BreakSessionEngine engine(false, 5, services());
  int finished = 0;
  engine.signalFinished().connect([&] { ++finished; });
  EXPECT_EQ(engine.display(), "05:00");
  EXPECT_THAT(inhibitor->switches, ElementsAre(true));
  clock.advance(seconds(1));
  EXPECT_EQ(engine.display(), "04:59");
  // 1 + 298 seconds of the 300 are gone, which leaves one.
  clock.advance(seconds(298));
  EXPECT_EQ(engine.display(), "00:01");
  EXPECT_FALSE(engine.ended());
  clock.advance(seconds(1));
  EXPECT_EQ(engine.display(), "00:00");
  EXPECT_TRUE(engine.ended());
  EXPECT_EQ(finished, 1);
  EXPECT_THAT(inhibitor->switches, ElementsAre(true, false));
  EXPECT_THAT(trayTitles, ElementsAre(""));
  clock.advance(seconds(600));
  EXPECT_EQ(finished, 1);
}

// The monotonic clock stands still while the machine sleeps; the break does not.
TEST_F(BreakSessionEngineTest, TimeAsleepCountsForTheBreak) {
  BreakSessionEngine engine(false, 5, services());
  clock.advance(seconds(10));
  clock.sleep(std::chrono::minutes(2));
  clock.advance(seconds(1));
  // 10 + 120 + 1 = 131 seconds have passed, and 300 - 131 = 169, or 02:49.
  EXPECT_EQ(engine.display(), "02:49");
  clock.sleep(std::chrono::minutes(10));
  clock.advance(seconds(1));
  EXPECT_TRUE(engine.ended());
}

TEST_F(BreakSessionEngineTest, ClosingEarlyAndTheLifecycleReleaseTheWakeLock) {
  {
    BreakSessionEngine engine(true, 15, services());
    EXPECT_EQ(engine.display(), "15:00");
    engine.setApplicationResumed(false);
    engine.setApplicationResumed(true);
    clock.advance(seconds(10));
  }
  // On at the start, off and on again with the lifecycle, and off when the engine is destroyed.
  EXPECT_THAT(inhibitor->switches, ElementsAre(true, false, true, false));
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_TRUE(trayTitles.empty());
}

TEST_F(BreakSessionEngineTest, TicksFallOnWholeSecondsFromTheStartHoweverLateTheyRun) {
  BreakSessionEngine engine(false, 1, services());
  // The main loop was busy for 2.7 seconds: the missed ticks run at once and the next one
  // keeps its place on the grid, 3 seconds after the start.
  clock.advance(std::chrono::milliseconds(2700));
  EXPECT_EQ(engine.display(), "00:58");
  clock.advance(std::chrono::milliseconds(299));
  EXPECT_EQ(engine.display(), "00:58");
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(engine.display(), "00:57");
}

}  // namespace
}  // namespace melliwax
