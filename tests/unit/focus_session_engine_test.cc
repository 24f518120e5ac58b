/*
 * Runs focus intervals against a simulated clock and checks what they leave behind: session rows,
 * saved preferences, emitted events, sounds and wake lock switches. A test builds inputs,
 * constructs an engine on the fixture's services, moves the clock so that ticks happen, and reads
 * the results back from the same fixture. Closing and entering the break reach their listeners
 * through the main loop, so a zero-length advance has to come before those signals are checked. A
 * program restart is played either by passing resume inputs to a new engine or by destroying the
 * engine and calling reconcile on the saved interval. Table-driven tests mostly build a new
 * fixture for each case, which keeps counts, events and saved keys from carrying over.
 */
#include "services/focus_session_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "focus_fixture.h"
#include "utils/local_day.h"
#include "write_failures.h"

namespace melliwax {
namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using testing::FocusFixture;
using State = FocusSessionEngine::State;
using nlohmann::json;

// Holds one fixture and one engine for tests that follow a single page. Tests that compare several
// scenarios use only the input builder from here and make their own fixture and engine.
class FocusSessionEngineTest : public ::testing::Test {
 protected:
  // Describes a new interval: the resume fields stay unset, so the engine starts counting from the
  // current time. Garden and flower are both filled in, which is why the events checked below
  // carry 1 for from_garden, from_flower and has_flower. Auto break is left at its default,
  // reported as 0.
  FocusSessionInputs fresh(std::int64_t workMinutes = 25) {
    FocusSessionInputs inputs;
    inputs.workMinutes = workMinutes;
    inputs.gardenId = gardenId;
    inputs.flowerId = "flower-1";
    return inputs;
  }

  // The engine already starts, or restores, its interval in the constructor, so the listeners are
  // connected only afterwards. That loses nothing the tests look for, because closing and the
  // break are delivered by a later turn of the main loop. The returned reference is valid until
  // the engine member is reset or replaced.
  FocusSessionEngine& open(const FocusSessionInputs& inputs) {
    engine = std::make_unique<FocusSessionEngine>(inputs, f.services());
    engine->signalClose().connect([this](FocusLeaveReason reason) { closes.push_back(reason); });
    engine->signalEnterBreak().connect([this](BreakChoice choice) { breaks.push_back(choice); });
    return *engine;
  }

  // Moves the simulated time forward and runs the ticks that fall due on the way, so a long step
  // such as 1499 seconds acts like that many seconds of counting.
  void advance(seconds by) { f.clock.advance(by); }
  // Lets the main loop deliver what the engine handed to it (closing, the break).
  void settle() { f.clock.advance(std::chrono::microseconds(0)); }

  // Must stay the first member: the garden row below is inserted through it during initialization,
  // and members are destroyed in reverse order, so the engine goes away while the services it was
  // given still exist.
  FocusFixture f;
  std::string gardenId = f.garden.insertGardenRow(f.garden.owner, false, 1);
  std::unique_ptr<FocusSessionEngine> engine;
  std::vector<FocusLeaveReason> closes;
  std::vector<BreakChoice> breaks;
};

TEST_F(FocusSessionEngineTest, FreshIntervalCompletesOnItsLastTickAndRecordsOneDrop) {
  const TimePoint start = f.clock.now();
  auto& e = open(fresh());
  EXPECT_EQ(e.display(), "25:00");
  EXPECT_EQ(e.state(), State::running);
  EXPECT_TRUE(e.wingsFlapping());
  EXPECT_THAT(f.inhibitor->switches, ElementsAre(true));

  // 25 minutes are 1500 seconds, so this stops one tick short of the end, where nothing may be
  // recorded yet.
  advance(seconds(1499));
  EXPECT_EQ(e.display(), "00:01");
  EXPECT_EQ(f.completedSessions(), 0);
  EXPECT_EQ(f.savedKeys().size(), 5u);  // everything but the pause

  advance(seconds(1));
  EXPECT_EQ(e.display(), "00:00");
  EXPECT_EQ(e.state(), State::completedWaiting);
  EXPECT_FALSE(e.wingsFlapping());
  EXPECT_EQ(f.completedSessions(), 1);
  // The completion also updates the totals of the garden: one session more, and the 25 planned
  // minutes as nectar.
  EXPECT_EQ(f.garden.intColumn("gardens", gardenId, "sessions"), 1);
  EXPECT_EQ(f.garden.intColumn("gardens", gardenId, "nectar_minutes"), 25);
  const auto rows =
      f.garden.database.db().rawQuery("SELECT started_at, completed_at FROM focus_sessions", {});
  EXPECT_EQ(std::get<std::int64_t>(rows.at(0).at("started_at")), toEpochMillis(start));
  // The end is dated exactly 1500 seconds after the start, since there was neither a pause nor a
  // clock change.
  EXPECT_EQ(std::get<std::int64_t>(rows.at(0).at("completed_at")), toEpochMillis(start + seconds(1500)));
  EXPECT_EQ(f.preferences.getInt(preference::kFocusCount), 1);
  // The saved interval is cleared once both the row and the count are written. If it stayed, the
  // next start would settle an interval that is already finished.
  EXPECT_TRUE(f.savedKeys().empty());
  EXPECT_THAT(f.inhibitor->switches, ElementsAre(true, false));
  EXPECT_THAT(f.trayTitles, ElementsAre(""));
  // Without auto break the page waits and the harvest prompt is shown; with auto break the prompt
  // is skipped and the break begins by itself, as the long break test checks.
  EXPECT_EQ(f.harvestPrompts, 1);
  EXPECT_TRUE(breaks.empty());

  const auto events = f.takeEvents();
  // The count is part of the check: a second focus_complete or a stray event would fail here
  // before the entries are compared by position.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["name"], "focus_start");
  EXPECT_EQ(events[0]["params"],
            (json{{"work_minutes", 25}, {"auto_break", 0}, {"from_garden", 1}, {"from_flower", 1}}));
  EXPECT_EQ(events[1]["name"], "notification_permission");
  EXPECT_EQ(events[1]["params"], (json{{"result", "denied"}, {"source", "focus_start"}}));
  EXPECT_EQ(events[2]["name"], "focus_complete");
  EXPECT_EQ(events[2]["params"],
            (json{{"work_minutes", 25}, {"auto_break", 0}, {"pause_seconds", 0}, {"has_flower", 1}}));
}

// Pins the pause limit to the second, and shows that each pause gets the full limit anew: two
// pauses of 119 seconds are 238 seconds together, yet only the 120th second of the second pause
// abandons the interval.
TEST_F(FocusSessionEngineTest, PauseOf119SecondsCanBeResumedAnd120Abandons) {
  auto& e = open(fresh());
  advance(seconds(100));
  e.pause();
  EXPECT_EQ(e.state(), State::paused);
  EXPECT_EQ(e.pauseRemainingDisplay(), "2:00");
  EXPECT_FALSE(e.wingsFlapping());
  EXPECT_TRUE(f.preferences.containsKey(preference::kActiveFocusPausedAt));
  EXPECT_THAT(f.inhibitor->switches, ElementsAre(true, false));
  advance(seconds(119));
  EXPECT_EQ(e.pauseRemainingDisplay(), "0:01");
  // 1500 planned seconds less the 100 counted before the pause leave 1400, which is 23:20.
  EXPECT_EQ(e.display(), "23:20");  // the countdown stood still

  e.resume();
  EXPECT_EQ(e.state(), State::running);
  EXPECT_FALSE(f.preferences.containsKey(preference::kActiveFocusPausedAt));
  // On resume the length of the pause is added to the saved total and the pause start is removed,
  // so a restart can subtract 119 seconds from the time since the start.
  EXPECT_EQ(f.preferences.getInt(preference::kActiveFocusPausedSeconds), 119);
  // Drops the events of the start and the resume, so that the abandon is the only one left to
  // compare below.
  f.takeEventNames();

  advance(seconds(5));
  e.pause();
  advance(seconds(119));
  EXPECT_EQ(f.abandonedSessions(), 0);
  advance(seconds(1));
  EXPECT_EQ(e.state(), State::leaving);
  EXPECT_EQ(f.abandonedSessions(), 1);
  EXPECT_EQ(f.completedSessions(), 0);
  EXPECT_TRUE(f.savedKeys().empty());
  const auto events = f.takeEvents();
  ASSERT_EQ(events.size(), 1u);
  // Elapsed time leaves pauses out: 100 seconds before the first pause and 5 between the two make
  // 105.
  EXPECT_EQ(events[0]["params"],
            (json{{"reason", "pause_timeout"}, {"work_minutes", 25}, {"elapsed_seconds", 105}}));
  settle();
  EXPECT_THAT(closes, ElementsAre(FocusLeaveReason::pauseTimeout));
}

TEST_F(FocusSessionEngineTest, PausesAddUpInFocusCompleteAndDoNotShortenTheInterval) {
  auto& e = open(fresh(1));
  advance(seconds(10));
  e.pause();
  advance(seconds(90));
  e.togglePause();
  // 10 seconds were counted before the pause, so 49 more reach 59 of 60. If the 90 paused seconds
  // counted, the interval would have ended long before this.
  advance(seconds(49));
  EXPECT_FALSE(e.completed());
  advance(seconds(1));
  EXPECT_TRUE(e.completed());
  const auto events = f.takeEvents();
  // Each resume asks for the notification permission again.
  std::vector<std::string> names;
  for (const auto& row : events) names.push_back(row["name"]);
  EXPECT_THAT(names, ElementsAre("focus_start", "notification_permission", "notification_permission",
                                 "focus_complete"));
  EXPECT_EQ(events.back()["params"]["pause_seconds"], 90);
  EXPECT_EQ(f.garden.count("focus_sessions", "duration_minutes = 1"), 1);
}

TEST_F(FocusSessionEngineTest, ResumedIntervalContinuesFromTheWallClockWithoutFocusStart) {
  struct Case {
    const char* name;
    seconds startedAgo;
    std::int64_t pausedSeconds;
    std::string display;
  };
  // The time left is the planned 1500 seconds less the time since the start, with pauses taken
  // out. For the first case that is 1500 - (1200 - 60) = 360, shown as 06:00. 26 minutes ago would
  // give -60, which is shown as 00:00, and 25 minutes ago gives exactly zero.
  for (const Case& c : {Case{"six minutes left", seconds(20 * 60), 60, "06:00"},
                        Case{"below one second", seconds(26 * 60), 0, "00:00"},
                        Case{"half a second", seconds(25 * 60), 0, "00:00"}}) {
    SCOPED_TRACE(c.name);
    FocusFixture fixture;
    FocusSessionInputs inputs = fresh();
    inputs.resumeStartedAt = fixture.clock.now() - c.startedAgo;
    inputs.resumePausedSeconds = c.pausedSeconds;
    FocusSessionEngine e(inputs, fixture.services());
    EXPECT_EQ(e.display(), c.display);
    // Even with no time left the restored engine is still running. Completion is left to the next
    // tick, which the branch below provides.
    EXPECT_EQ(e.state(), State::running);
    if (c.display == "00:00") {
      fixture.clock.advance(seconds(1));
      EXPECT_TRUE(e.completed());
      EXPECT_EQ(fixture.completedSessions(), 1);
    }
    // focus_start belongs to the original start, so a restored interval must not report it again.
    for (const auto& name : fixture.takeEventNames()) EXPECT_NE(name, "focus_start");
  }
}

TEST_F(FocusSessionEngineTest, ResumedPausedIntervalCountsItsPauseFromTheSavedMoment) {
  FocusSessionInputs inputs = fresh();
  inputs.resumeStartedAt = f.clock.now() - seconds(600);
  inputs.resumePausedAt = f.clock.now() - seconds(119);
  auto& e = open(inputs);
  EXPECT_EQ(e.state(), State::paused);
  // 600 - 119 = 481 seconds were counted, and 1500 - 481 = 1019 is 16:59.
  EXPECT_EQ(e.display(), "16:59");  // 600 s ago, of which 119 paused
  // An interval restored in its paused state never switches the wake lock on, so there is not even
  // an off switch to see.
  EXPECT_THAT(f.inhibitor->switches, ::testing::IsEmpty());
  e.firstFrameDrawn();
  EXPECT_EQ(e.pauseRemainingDisplay(), "0:01");
  // The saved pause was 119 seconds old, so one more second reaches the limit of 120. A limit
  // counted from the restart would leave 119 seconds to go.
  advance(seconds(1));
  EXPECT_EQ(f.abandonedSessions(), 1);
  settle();
  EXPECT_THAT(closes, ElementsAre(FocusLeaveReason::pauseTimeout));
}

TEST_F(FocusSessionEngineTest, ResumedPausedIntervalPastTheLimitIsAbandonedAfterTheFirstFrame) {
  FocusSessionInputs inputs = fresh();
  inputs.resumeStartedAt = f.clock.now() - seconds(600);
  inputs.resumePausedAt = f.clock.now() - seconds(120);
  auto& e = open(inputs);
  // The limit has already passed, but the constructor must not act on it. The abandon waits for
  // firstFrameDrawn, by which time the listeners are connected.
  EXPECT_EQ(f.abandonedSessions(), 0);
  e.firstFrameDrawn();
  EXPECT_EQ(e.state(), State::leaving);
  EXPECT_EQ(f.abandonedSessions(), 1);
  EXPECT_TRUE(f.savedKeys().empty());
  settle();
  EXPECT_THAT(closes, ElementsAre(FocusLeaveReason::pauseTimeout));
}

// The engine raises the stored count first and then tests whether the new value is a multiple of
// longBreakAfter. With 3 before and a setting of 4 the new count is 4, so the break is long; with
// 4 before it is 5, and the break is short.
TEST_F(FocusSessionEngineTest, LongBreakFollowsEveryNthCompletionOnThisDevice) {
  struct Case {
    std::int64_t countBefore;
    std::int64_t longBreakAfter;
    bool longBreak;
  };
  // The last two cases guard the division: a setting of 0 means no long break instead of a
  // division by zero, and -4 behaves like 4, because 4 leaves no remainder for either.
  for (const Case& c : {Case{0, 4, false}, Case{2, 4, false}, Case{3, 4, true}, Case{4, 4, false},
                        Case{7, 4, true}, Case{5, 2, true}, Case{3, 0, false}, Case{3, -4, true}}) {
    SCOPED_TRACE(::testing::Message() << c.countBefore << " of " << c.longBreakAfter);
    FocusFixture fixture;
    // A count of zero is left unset instead of stored, so the first case also covers a device that
    // has never completed an interval.
    if (c.countBefore > 0) fixture.preferences.setInt(preference::kFocusCount, c.countBefore);
    FocusSessionInputs inputs = fresh(1);
    inputs.autoBreak = true;
    inputs.shortBreakMinutes = 5;
    inputs.longBreakMinutes = 15;
    inputs.longBreakAfter = c.longBreakAfter;
    FocusSessionEngine e(inputs, fixture.services());
    std::vector<BreakChoice> entered;
    e.signalEnterBreak().connect([&](BreakChoice choice) { entered.push_back(choice); });
    fixture.clock.advance(seconds(60));
    // The tick on the 60th second completes the interval, but the break is only handed to the main
    // loop there. This turn delivers it.
    fixture.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(fixture.preferences.getInt(preference::kFocusCount), c.countBefore + 1);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0], (BreakChoice{c.longBreak, c.longBreak ? 15 : 5}));
    EXPECT_EQ(fixture.harvestPrompts, 0);
    EXPECT_EQ(e.state(), State::gone);
  }
}

TEST_F(FocusSessionEngineTest, StartBreakLeadsIntoTheBreakOnce) {
  auto& e = open(fresh(1));
  e.enterBreak();  // not offered before completion
  advance(seconds(60));
  ASSERT_TRUE(e.showStartBreak());
  e.enterBreak();
  // The second call has to be ignored; otherwise the page would enter the break twice when the
  // loop delivers the signal.
  e.enterBreak();
  settle();
  EXPECT_THAT(breaks, ElementsAre(BreakChoice{false, 5}));
}

// Every way exit, pause timeout and completion can meet: at most one session row per page,
// of the right kind, and the page leaves once.
TEST_F(FocusSessionEngineTest, ExitTimeoutAndCompletionWriteAtMostOneRow) {
  struct Case {
    const char* name;
    std::function<void(FocusSessionEngine&, FocusFixture&)> run;
    std::int64_t completed;
    std::int64_t abandoned;
    std::vector<std::string> events;  // after focus_start and notification_permission
  };
  const auto tickToEnd = [](FocusSessionEngine&, FocusFixture& x) { x.clock.advance(seconds(60)); };
  const auto exitNow = [](FocusSessionEngine& e, FocusFixture&) { e.exitSession(); };
  const std::vector<Case> cases = {
      {"exit while running, then time runs out",
       [&](FocusSessionEngine& e, FocusFixture& x) {
         exitNow(e, x);
         tickToEnd(e, x);
         x.clock.advance(seconds(600));
       },
       0,
       1,
       {"focus_abandon"}},
      {"exit while paused, then the pause limit passes",
       [](FocusSessionEngine& e, FocusFixture& x) {
         e.pause();
         e.exitSession();
         x.clock.advance(seconds(300));
       },
       0,
       1,
       {"focus_abandon"}},
      {"pause timeout, then exit and resume",
       [](FocusSessionEngine& e, FocusFixture& x) {
         e.pause();
         x.clock.advance(seconds(120));
         e.exitSession();
         e.resume();
         x.clock.advance(seconds(600));
       },
       0,
       1,
       {"focus_abandon"}},
      {"completion, then exit",
       [&](FocusSessionEngine& e, FocusFixture& x) {
         tickToEnd(e, x);
         exitNow(e, x);
         exitNow(e, x);
       },
       1,
       0,
       {"focus_complete"}},
      {"exit while the completed session is written",
       [&](FocusSessionEngine& e, FocusFixture& x) {
         // The listener runs while the repository is still reporting the new row, so exitSession
         // is called from inside the completion. It must not turn the completed interval into an
         // abandoned one as well.
         x.repository.revision().signalChanged().connect([&e](int) { e.exitSession(); });
         tickToEnd(e, x);
       },
       1,
       0,
       {"focus_complete"}},
      {"exit while the view shows the end",
       [&](FocusSessionEngine& e, FocusFixture& x) {
         // Calls exitSession even earlier, from the notification that shows zero seconds. The
         // interval has run its full length by then, so it still has to count as completed.
         e.signalChanged().connect([&e] {
           if (e.remainingSeconds() == 0) e.exitSession();
         });
         tickToEnd(e, x);
       },
       1,
       0,
       {"focus_complete"}},
      {"exit while the pause timeout is written",
       [](FocusSessionEngine& e, FocusFixture& x) {
         x.repository.revision().signalChanged().connect([&e](int) { e.exitSession(); });
         e.pause();
         x.clock.advance(seconds(120));
       },
       0,
       1,
       {"focus_abandon"}},
      {"pause and resume across the end",
       [](FocusSessionEngine& e, FocusFixture& x) {
         // 59 seconds are counted, a pause of 100 stays below the limit of 120, and one more
         // second completes the interval. The late exit finds it finished and adds no row. The
         // resume accounts for the extra notification_permission event.
         x.clock.advance(seconds(59));
         e.pause();
         x.clock.advance(seconds(100));
         e.resume();
         x.clock.advance(seconds(1));
         e.exitSession();
       },
       1,
       0,
       {"notification_permission", "focus_complete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture fixture;
    FocusSessionInputs inputs = fresh(1);
    // Lets a completion leave for the break without a further call, so each case ends by exactly
    // one of the two signals.
    inputs.autoBreak = true;
    FocusSessionEngine e(inputs, fixture.services());
    std::vector<FocusLeaveReason> left;
    std::vector<BreakChoice> entered;
    e.signalClose().connect([&](FocusLeaveReason reason) { left.push_back(reason); });
    e.signalEnterBreak().connect([&](BreakChoice choice) { entered.push_back(choice); });
    // Throws away the two events of the start, so the expected lists hold only what the case
    // itself causes.
    fixture.takeEventNames();
    c.run(e, fixture);
    fixture.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(fixture.completedSessions(), c.completed);
    EXPECT_EQ(fixture.abandonedSessions(), c.abandoned);
    EXPECT_EQ(fixture.takeEventNames(), c.events);
    // Leaving is either a close or a break. The sum catches a page that leaves twice as well as
    // one that does not leave at all.
    EXPECT_EQ(left.size() + entered.size(), 1u);
    EXPECT_TRUE(fixture.savedKeys().empty());
  }
}

// A completion whose row or count cannot be written: the user is told, can take the break or
// leave, and the saved interval stays until the next start settles it, counted once.
TEST_F(FocusSessionEngineTest, FailedCompletionIsToldKeepsTheIntervalAndCountsItOnceAtTheNextStart) {
  struct Case {
    const char* name;
    bool sessionWriteFails;  // otherwise the preferences write fails
    // Completed rows right after the failure. The row is written before the count, so a refused
    // count still leaves 1 row, while a refused row leaves 0 and also holds back focus_complete.
    std::int64_t rowsAtOnce;
    std::vector<std::string> events;  // after focus_start and notification_permission
  };
  const std::vector<Case> cases = {
      {"the session row is refused", true, 0, {}},
      {"the count is refused", false, 1, {"focus_complete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    FocusSessionInputs inputs = fresh(1);
    inputs.autoBreak = true;
    auto e = std::make_unique<FocusSessionEngine>(inputs, x.services());
    int told = 0;
    std::vector<BreakChoice> entered;
    std::vector<FocusLeaveReason> left;
    e->signalWriteFailed().connect([&] { ++told; });
    e->signalEnterBreak().connect([&](BreakChoice choice) { entered.push_back(choice); });
    e->signalClose().connect([&](FocusLeaveReason reason) { left.push_back(reason); });
    x.takeEventNames();
    {
      // Writes are refused only within this block, which covers both the last tick and the loop
      // turn after it. Later steps write normally again.
      testing::RefusedCompletionWrite refused(c.sessionWriteFails, x.garden.database, x.directory.path());
      x.clock.advance(seconds(60));
      x.clock.advance(std::chrono::microseconds(0));
    }
    EXPECT_TRUE(e->writeFailed());
    EXPECT_EQ(told, 1);
    // Auto break is on, yet the engine stays in the waiting state, since leaving by itself would
    // take the failure message away from the user.
    EXPECT_EQ(e->state(), State::completedWaiting) << "not stuck on 00:00";
    EXPECT_TRUE(entered.empty()) << "the break waits until the user has seen the message";
    EXPECT_EQ(x.completedSessions(), c.rowsAtOnce);
    // The count stays unset in both cases. Had it been raised while the interval stayed saved, the
    // next start would count the same interval a second time.
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), std::nullopt);
    EXPECT_EQ(x.savedKeys().size(), 5u);
    EXPECT_EQ(x.takeEventNames(), c.events);
    ASSERT_EQ(x.log.entries->size(), 1u);
    EXPECT_EQ(x.log.entries->front().level, LogLevel::error);

    // Leaving keeps the saved interval; the next start records and counts it once.
    e->exitSession();
    x.clock.advance(std::chrono::microseconds(0));
    EXPECT_EQ(left.size(), 1u);
    // Exiting after a failed completion closes the page without recording an abandon, as the
    // interval did run to its end.
    EXPECT_EQ(x.abandonedSessions(), 0);
    EXPECT_EQ(x.savedKeys().size(), 5u);
    e.reset();
    // The first pass settles the saved interval, the second proves that settling does not repeat.
    // In the refused count case the row already exists, so reconcile has to add the count without
    // inserting a second row.
    for (int start = 0; start < 2; ++start) {
      EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
      EXPECT_EQ(x.completedSessions(), 1);
      EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), 1);
      EXPECT_TRUE(x.savedKeys().empty());
    }
  }
}

TEST_F(FocusSessionEngineTest, AfterAFailedCompletionTheBreakCanStillBeTaken) {
  auto& e = open(fresh(1));
  {
    // Ends before the break is taken: the refusal concerns only the completion, and entering the
    // break afterwards must not clear the five saved keys.
    testing::FailingSessionWrites refused(f.garden.database);
    advance(seconds(60));
  }
  ASSERT_TRUE(e.showStartBreak());
  e.enterBreak();
  settle();
  EXPECT_THAT(breaks, ElementsAre(BreakChoice{false, 5}));
  EXPECT_EQ(f.savedKeys().size(), 5u);
}

// A full disk must not keep the user on a page whose timer has stopped: leaving goes on, and
// the abandon stays saved for the next start, which records it once and counts nothing.
TEST_F(FocusSessionEngineTest, AnAbandonThatCannotBeWrittenStillLeavesAndIsRecordedAtTheNextStart) {
  struct Case {
    const char* name;
    std::function<void(FocusSessionEngine&, FocusFixture&)> leave;
    FocusLeaveReason reason;
  };
  const std::vector<Case> cases = {
      {"slide to exit", [](FocusSessionEngine& e, FocusFixture&) { e.exitSession(); },
       FocusLeaveReason::userExit},
      {"pause timeout",
       [](FocusSessionEngine& e, FocusFixture& x) {
         e.pause();
         x.clock.advance(seconds(120));
       },
       FocusLeaveReason::pauseTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    auto e = std::make_unique<FocusSessionEngine>(fresh(25), x.services());
    std::vector<FocusLeaveReason> left;
    e->signalClose().connect([&](FocusLeaveReason reason) { left.push_back(reason); });
    // Only 300 of 1500 seconds have passed when the user leaves, so without a saved note of the
    // abandon the next start would find an interval that could still be resumed.
    x.clock.advance(seconds(300));
    {
      testing::FailingSessionWrites refused(x.garden.database);
      c.leave(*e, x);
      // Delivers the close while writes are still refused, which shows that leaving does not wait
      // for a successful write.
      x.clock.advance(std::chrono::microseconds(0));
    }
    EXPECT_EQ(left, std::vector<FocusLeaveReason>{c.reason}) << "the page leaves";
    EXPECT_EQ(x.completedSessions() + x.abandonedSessions(), 0);
    ASSERT_EQ(x.log.entries->size(), 1u);
    EXPECT_EQ(x.log.entries->front().level, LogLevel::error);
    e.reset();

    // However soon the program starts again, the interval is neither resumed nor completed.
    for (int start = 0; start < 2; ++start) {
      // An empty result means there is no interval to go on with. The first pass writes the
      // abandoned row and clears the keys; the second must find nothing left to record.
      EXPECT_EQ(x.activeFocus.reconcile(), std::nullopt);
      EXPECT_EQ(x.abandonedSessions(), 1);
      EXPECT_EQ(x.completedSessions(), 0);
      EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), std::nullopt);
      EXPECT_TRUE(x.savedKeys().empty());
    }
  }
}

// Another instance on this profile saved its own interval after this one started: finishing
// or leaving this one counts it but leaves the other's record alone.
TEST_F(FocusSessionEngineTest, FinishingLeavesTheIntervalAnotherInstanceSaved) {
  struct Case {
    const char* name;
    bool pauseFirst;
    std::function<void(FocusSessionEngine&, FocusFixture&)> finish;
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {"completion", false, [](FocusSessionEngine&, FocusFixture& x) { x.clock.advance(seconds(60)); }, 1},
      {"exit", false, [](FocusSessionEngine& e, FocusFixture&) { e.exitSession(); }, 0},
      {"pause timeout", true, [](FocusSessionEngine&, FocusFixture& x) { x.clock.advance(seconds(120)); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    FocusSessionEngine e(fresh(1), x.services());
    // Pausing writes to the saved interval, so it has to happen before the other instance's record
    // is put in place; afterwards the comparison at the end would be disturbed by the test itself.
    if (c.pauseFirst) e.pause();
    // Starts one second later than this engine's interval, so the two records can be told apart by
    // their start.
    const ActiveFocusSession other{fromEpochMillis(toEpochMillis(x.clock.now()) + 1000),
                                   25,
                                   std::nullopt,
                                   std::nullopt,
                                   0,
                                   std::nullopt};
    x.preferences.setInt(preference::kFocusCount, 4);
    x.activeFocus.save(other);
    c.finish(e, x);
    // A completion raises 4 to 5, while an exit and a pause timeout leave it at 4. The count is
    // shared, so it changes even though the saved record belongs to the other instance.
    EXPECT_EQ(x.preferences.getInt(preference::kFocusCount), 4 + c.count);
    EXPECT_EQ(x.activeFocus.load(), other);
  }
}

// The wall clock may be set back or forward (NTP, the user) while an interval runs or between
// two starts: the countdown and the pause limit do not follow it, and what is shown never
// exceeds the planned lengths.
TEST_F(FocusSessionEngineTest, ResumeAfterTheWallClockMovedShowsNoMoreThanThePlannedTimes) {
  struct Case {
    const char* name;
    seconds startedAgo;
    std::optional<seconds> pausedAgo;
    std::string display;
    std::string pauseDisplay;
  };
  // Negative values put the saved moment in the future: -(3600 - 15) is a start 3585 seconds ahead
  // of the clock. The elapsed time is then taken as zero, giving the full 01:00 and 2:00. In the
  // last case 40 - 30 = 10 seconds were counted, so 50 remain, and 120 - 30 = 90 seconds of pause
  // are left.
  const std::vector<Case> cases = {
      {"clock an hour behind the saved start", -seconds(3600 - 15), std::nullopt, "01:00", "2:00"},
      {"clock an hour behind the saved pause", -seconds(3600 - 15), -seconds(3600 - 10), "01:00", "2:00"},
      {"clock far ahead of the saved start", seconds(86400), std::nullopt, "00:00", "2:00"},
      {"pause saved 30 s ago", seconds(40), seconds(30), "00:50", "1:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusFixture x;
    FocusSessionInputs inputs = fresh(1);
    inputs.resumeStartedAt = x.clock.now() - c.startedAgo;
    if (c.pausedAgo) inputs.resumePausedAt = x.clock.now() - *c.pausedAgo;
    FocusSessionEngine e(inputs, x.services());
    e.firstFrameDrawn();
    EXPECT_EQ(e.display(), c.display);
    // The pause display is compared only for cases restored as paused; the value in the other rows
    // is not used.
    if (c.pausedAgo) {
      EXPECT_EQ(e.pauseRemainingDisplay(), c.pauseDisplay);
    }
    EXPECT_FALSE(e.exiting());
  }
}

TEST_F(FocusSessionEngineTest, WallClockSetBackWhileRunningNeitherStretchesTheIntervalNorDatesItsEndEarly) {
  const TimePoint start = f.clock.now();
  auto& e = open(fresh(1));
  advance(seconds(30));
  // Changes the wall clock only; the countdown runs on. 30 seconds before the step and 30 after it
  // still make the full minute.
  f.clock.setWallTime(f.clock.now() - std::chrono::minutes(59));
  advance(seconds(29));
  EXPECT_EQ(e.display(), "00:01");
  advance(seconds(1));
  ASSERT_TRUE(e.completed());
  const auto rows =
      f.garden.database.db().rawQuery("SELECT started_at, completed_at FROM focus_sessions", {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(rows[0].at("started_at")), toEpochMillis(start));
  // The wall clock now reads almost an hour before the start, so an end taken from it would lie
  // before the beginning. The stored end must be at least the start plus the 60 seconds counted.
  EXPECT_GE(std::get<std::int64_t>(rows[0].at("completed_at")), toEpochMillis(start + seconds(60)));
}

TEST_F(FocusSessionEngineTest, WallClockStepWhilePausedDoesNotSpendThePause) {
  auto& e = open(fresh());
  advance(seconds(10));
  e.pause();
  f.clock.setWallTime(f.clock.now() + std::chrono::minutes(10));
  advance(seconds(1));
  EXPECT_EQ(e.state(), State::paused);
  // One second has really passed, so 119 of 120 remain. The ten minutes added to the wall clock
  // would otherwise have ended the pause at once.
  EXPECT_EQ(e.pauseRemainingDisplay(), "1:59");
  f.clock.setWallTime(f.clock.now() - std::chrono::minutes(20));
  advance(seconds(1));
  EXPECT_EQ(e.pauseRemainingDisplay(), "1:58");
  e.resume();
  // The saved total also follows the real two seconds and not the wall clock, which was moved by
  // +10 and -20 minutes in between.
  EXPECT_EQ(f.preferences.getInt(preference::kActiveFocusPausedSeconds), 2);
  e.pause();
  advance(seconds(120));
  EXPECT_EQ(e.state(), State::leaving);
  EXPECT_EQ(f.abandonedSessions(), 1);
}

// While the machine sleeps the monotonic clock stands still; the interval and its pause limit
// go on all the same and end at the first tick after the wake-up.
TEST_F(FocusSessionEngineTest, TimeAsleepCountsForTheIntervalAndThePause) {
  auto& e = open(fresh(25));
  advance(seconds(10));
  f.clock.sleep(std::chrono::minutes(10));
  advance(seconds(1));
  // 10 + 600 + 1 = 611 seconds have gone, and 1500 - 611 = 889 is 14:49.
  EXPECT_EQ(e.display(), "14:49");
  f.clock.sleep(std::chrono::minutes(30));
  advance(seconds(1));
  EXPECT_TRUE(e.completed());
  EXPECT_EQ(f.completedSessions(), 1);

  FocusFixture x;
  FocusSessionEngine paused(fresh(25), x.services());
  paused.pause();
  // Five minutes asleep exceed the pause limit of 120 seconds, so the first tick after waking
  // abandons the interval.
  x.clock.sleep(std::chrono::minutes(5));
  x.clock.advance(seconds(1));
  EXPECT_EQ(x.abandonedSessions(), 1);
}

TEST_F(FocusSessionEngineTest, SoundsFollowTheIntervalAndTheSheet) {
  f.preferences.setBool(preference::kAlertEnabled, true);
  f.preferences.setString(preference::kAlertSound, "Chime");
  f.preferences.setBool(preference::kWhiteNoiseEnabled, true);
  auto& e = open(fresh(1));
  EXPECT_FALSE(e.soundOff());
  // Starting the noise first stops whatever may be playing, so each start appears as a stop and a
  // loop. No noise was chosen in the preferences, and rain.mp3 is what plays then.
  EXPECT_THAT(f.soundCalls, ElementsAre("noise stop", "noise loop rain.mp3"));
  f.soundCalls.clear();

  e.pause();
  e.resume();
  EXPECT_THAT(f.soundCalls, ElementsAre("noise stop", "noise stop", "noise loop rain.mp3"));
  f.soundCalls.clear();

  // The third and fourth values switch and name the noise. A new name takes effect at once while
  // the interval runs, and switching it off stops the sound but keeps the name stored.
  e.changeSoundSettings({true, "Chime", true, "Ocean"});
  e.changeSoundSettings({true, "Chime", false, "Ocean"});
  EXPECT_THAT(f.soundCalls, ElementsAre("noise stop", "noise loop ocean.mp3", "noise stop"));
  EXPECT_EQ(f.preferences.getString(preference::kWhiteNoise), "Ocean");
  EXPECT_EQ(f.preferences.getBool(preference::kWhiteNoiseEnabled), false);
  f.soundCalls.clear();

  advance(seconds(60));
  // The end stops the noise even though it is already off, then resets the alert before playing it
  // once.
  EXPECT_THAT(f.soundCalls, ElementsAre("noise stop", "alert stop", "alert once chime.mp3"));
  f.soundCalls.clear();
  engine.reset();
  EXPECT_THAT(f.soundCalls, ElementsAre("noise stop"));
}

TEST_F(FocusSessionEngineTest, TheSoundServiceIsReadyBeforeTheLastTick) {
  // Its first use starts the audio framework: on the last tick (the alert, stopping the noise)
  // that would make the end late.
  struct Case {
    bool alert;
    bool noise;
    int askedBeforeTheEnd;
  } cases[] = {{true, false, 1}, {false, false, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alert ? "alert" : "no alert") + (c.noise ? ", noise" : ""));
    f.preferences.setBool(preference::kAlertEnabled, c.alert);
    f.preferences.setBool(preference::kWhiteNoiseEnabled, c.noise);
    int asked = 0;
    auto services = f.services();
    // Keeps the original accessor before it is replaced. The wrapper calls this copy; going
    // through services.sound would make it call itself.
    const auto sound = services.sound;
    services.sound = [&asked, sound]() -> SoundService& {
      ++asked;
      return sound();
    };
    engine = std::make_unique<FocusSessionEngine>(fresh(1), services);
    const int atStart = asked;
    advance(seconds(54));
    // After 54 seconds six remain, one tick before the preparation is due.
    EXPECT_EQ(asked, atStart) << "not while the interval is far from its end";
    advance(seconds(1));
    f.clock.advance(std::chrono::milliseconds(300));
    // With noise the service was already asked for at the start, so the preparation makes two.
    // Without noise it is the first use, and it takes place even if the alert is off too.
    EXPECT_EQ(asked, c.askedBeforeTheEnd) << "ready a moment after the tick five seconds before the end";
    f.soundCalls.clear();
    advance(seconds(5));
    EXPECT_TRUE(engine->completed());
    if (c.alert) {
      EXPECT_THAT(f.soundCalls, ::testing::Contains("alert once bell.mp3"));
    }
    // The wrapper refers to the local counter, so the engine must be gone before this pass of the
    // loop ends.
    engine.reset();
  }
}

TEST_F(FocusSessionEngineTest, WakeLockFollowsCountingAndTheApplicationLifecycle) {
  auto& e = open(fresh());
  e.setApplicationResumed(false);
  e.setApplicationResumed(true);
  e.pause();
  e.setApplicationResumed(false);
  e.setApplicationResumed(true);  // paused: stays off
  e.resume();
  engine.reset();
  // In order: start, application hidden, shown again, pause, resume, disposal. The two lifecycle
  // changes during the pause add no entry, because the lock is held only while the interval counts
  // and the application is resumed.
  EXPECT_THAT(f.inhibitor->switches, ElementsAre(true, false, true, false, true, false));
  // Disposal records and clears nothing: the next start settles the interval.
  EXPECT_EQ(f.savedKeys().size(), 5u);
  EXPECT_EQ(f.completedSessions() + f.abandonedSessions(), 0);
}

// A length of zero is a valid interval: it does not complete in the constructor but on the first
// tick, and is recorded as completed with a duration of 0.
TEST_F(FocusSessionEngineTest, WorkLengthOfZeroCompletesOnTheFirstTick) {
  auto& e = open(fresh(0));
  EXPECT_EQ(e.display(), "00:00");
  advance(seconds(1));
  EXPECT_TRUE(e.completed());
  EXPECT_EQ(f.garden.count("focus_sessions", "duration_minutes = 0 AND is_completed = 1"), 1);
}

}  // namespace
}  // namespace melliwax
