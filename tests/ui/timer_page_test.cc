// The timer page, its settings sheet and the daily goal card on real widgets over a temporary
// encrypted database, with a fake clock for the midnight rollover.
#include "pages/timer_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sstream>

#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "scoped_language.h"
#include "temp_database.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/overlay_host.h"
#include "widgets/widget_tree.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::accessibleName;
using testing::FakeClock;
using testing::findDescendant;
using testing::runUntil;
using testing::ScopedLanguage;
using testing::TempAppDatabase;
using testing::TempDir;

// A page in a window with its own overlay host (for the sheet), over its own database.
class TimerPageTest : public ::testing::Test {
 protected:
  // zone_ is declared before clock_, so Berlin time is in force when the clock's starting moment
  // is worked out from local date and time.
  TimerPageTest() : zone_("Europe/Berlin"), clock_(testing::localTime(2025, 3, 12, 15, 30)) {}

  // May be called several times in one test. Settings and gardens live outside the page, so a new
  // page reads whatever was saved before it. The returned reference is good until the next call or
  // until page_ is reset.
  TimerPage& openPage() {
    // The host was built around the page, so it goes first, and the old page is gone before the
    // new one is made.
    host_.reset();
    page_.reset();
    // Pressing start only adds the inputs to started_, so a test can check what a focus session
    // would have been given.
    page_ = std::make_unique<TimerPage>(TimerPageServices{
        settings_, gardens_, stats_, goal_, clock_, clock_,
        [this](Gtk::Widget&, const FocusSessionInputs& inputs) { started_.push_back(inputs); }});
    host_ = std::make_unique<OverlayHost>(*page_);
    testing::showInWindow(window_, *host_, 520, 760);
    return *page_;
  }

  // Needs a page from openPage(). It throws instead of using ASSERT_*, which gtest allows only in
  // functions returning void.
  TimerSettingsSheet& openSheet() {
    page_->showTimerSettings();
    auto* sheet = host_->topModal() ? findDescendant<TimerSettingsSheet>(*host_->topModal()) : nullptr;
    if (sheet == nullptr) throw std::runtime_error("the settings sheet did not open");
    testing::pump();
    return *sheet;
  }

  // Reads through the settings store and not the page, so it shows what was really saved. A
  // missing row gives "<absent>", which keeps it apart from a row holding an empty text.
  std::string stored(const std::string& key) {
    const auto values = settings_.load();
    const auto found = values.find(key);
    return found == values.end() ? "<absent>" : found->second;
  }

  // The returned garden carries the id that tests save as active_garden_id. Planting alone does
  // not touch the settings.
  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey("code");
    garden.iconColor = 0xFF2F80ED;
    return gardens_.insertGarden(garden);
  }

  // `when` is the end of a 25-minute session with neither flower nor garden, so 14:30 means it
  // began at 14:05.
  void recordSessionAt(TimePoint when) {
    gardens_.recordSession(when, 25, std::nullopt, std::nullopt, when - 25min);
  }

  testing::LocalTimeZone zone_;
  FakeClock clock_;
  // Declared before the database that lives in it, so it is also removed after the database is
  // closed.
  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  std::ostringstream debug_;
  // Read through a callback at each use, like the database handle, instead of being handed over
  // once.
  std::string owner_ = "device-1";
  TimerSettingsStore settings_{database_.database};
  GardenRepository gardens_{[this] { return database_.database.db(); }, [this] { return owner_; }, clock_,
                            debug_};
  StatsRepository stats_{[this] { return database_.database.db(); }, [this] { return owner_; }, clock_};
  Observable<int> goal_{3};
  std::vector<FocusSessionInputs> started_;
  Gtk::Window window_;
  // Declared after the stores, the clock and the window, and before host_. Destruction runs
  // backwards: first the host, then the page, then everything the page refers to.
  std::unique_ptr<TimerPage> page_;
  std::unique_ptr<OverlayHost> host_;
};

TEST_F(TimerPageTest, StoredSettingsAreParsedAndClampedToTheirRanges) {
  struct Case {
    const char* key;
    std::optional<std::string> stored;  // none: no row
    int expected;
  };
  // Numbers outside the range move to its nearest end: 90 becomes 60 and -5 becomes 1. Text that
  // is no number gives the default, and so does the twenty-digit value: it fits no integer type,
  // so it yields 25 and not the maximum of 60.
  const Case cases[] = {
      {"work_minutes", std::nullopt, 25}, {"work_minutes", "90", 60},
      {"work_minutes", "abc", 25},        {"work_minutes", "0", 1},
      {"work_minutes", "-5", 1},          {"work_minutes", "7", 7},
      {"work_minutes", "60", 60},         {"work_minutes", "99999999999999999999", 25},
      {"short_break_minutes", "16", 15},  {"short_break_minutes", "0", 1},
      {"short_break_minutes", "", 5},     {"long_break_minutes", "31", 30},
      {"long_break_minutes", "1", 1},     {"long_break_minutes", "x9", 15},
      {"long_break_after", "1", 2},       {"long_break_after", "7", 6},
      {"long_break_after", "3", 3},       {"long_break_after", std::nullopt, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.stored.value_or("<absent>"));
    // Clears what the previous case stored, so a case without a value really runs with no row.
    database_.database.db().remove("timer_settings");
    if (c.stored) settings_.saveAll({{c.key, *c.stored}});
    TimerPage& page = openPage();
    EXPECT_EQ(page.valueOf(c.key), c.expected);
    // Clamped values are used but not written back.
    EXPECT_EQ(stored(c.key), c.stored.value_or("<absent>"));
  }
}

TEST_F(TimerPageTest, AutoBreakIsOnOnlyForOne) {
  // The comparison is exact: neither "true" nor a "1" with a space before it turns the break on.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"1", true}, {"0", false}, {"true", false}, {" 1", false}, {std::nullopt, false}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.value_or("<absent>"));
    database_.database.db().remove("timer_settings");
    if (text) settings_.saveAll({{"auto_break", *text}});
    EXPECT_EQ(openPage().autoBreak(), expected);
  }
}

TEST_F(TimerPageTest, PillShowsTheWorkLengthAndTheStartButtonUsesTheClampedValues) {
  const Garden writing = plant("Thesis chapters");
  // 90 and 45 lie above their maximums of 60 and 30, while 3 and 5 are within range and must pass
  // through unchanged.
  settings_.saveAll({{"work_minutes", "90"},
                     {"short_break_minutes", "3"},
                     {"long_break_minutes", "45"},
                     {"long_break_after", "5"},
                     {"auto_break", "1"},
                     {"active_garden_id", *writing.id}});
  TimerPage& page = openPage();
  EXPECT_EQ(page.workDisplay().get_text(), "60:00");
  EXPECT_EQ(page.gardenLabel().get_text(), "Thesis chapters");
  EXPECT_EQ(page.gardenIcon(), GardenIcons::fromKey("code").codepoint);

  page.startButton().clicked();
  ASSERT_EQ(started_.size(), 1u);
  // The whole struct is compared, so flowerId, left at its initial value here, is checked as well.
  FocusSessionInputs expected;
  expected.workMinutes = 60;
  expected.shortBreakMinutes = 3;
  expected.longBreakMinutes = 30;
  expected.longBreakAfter = 5;
  expected.autoBreak = true;
  expected.gardenId = writing.id;
  EXPECT_EQ(started_.front(), expected);

  // The page stays open and is not rebuilt. Minutes are padded to two digits, so 5 reads 05:00.
  settings_.saveAll({{"work_minutes", "5"}});
  EXPECT_EQ(page.workDisplay().get_text(), "05:00") << "the page reloads on the settings revision";
}

TEST_F(TimerPageTest, WithoutGardensThePillShowsMyGardenAndTheSheetHasNoGardenSection) {
  {
    // Ends with the block, so the page opened after it is built in English again.
    ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(openPage().gardenLabel().get_text(), "万花园");
  }
  TimerPage& page = openPage();
  EXPECT_TRUE(page.gardens().empty());
  EXPECT_EQ(page.gardenLabel().get_text(), "My Garden");
  EXPECT_EQ(page.gardenIcon(), AppIcons::yard);

  TimerSettingsSheet& sheet = openSheet();
  EXPECT_EQ(sheet.gardenDropDown(), nullptr);
  // Searches the widget tree too, since a null pointer alone would not show that no drop-down is
  // on the sheet.
  EXPECT_EQ(findDescendant<IconDropDown>(sheet), nullptr);

  page.startButton().clicked();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_.front().gardenId, std::nullopt);
  EXPECT_EQ(started_.front().flowerId, std::nullopt);
  EXPECT_EQ(started_.front().workMinutes, 25);
}

TEST_F(TimerPageTest, AMissingActiveGardenFallsBackToTheDefaultThenToTheFirst) {
  const Garden first = plant("Reading");
  const Garden second = plant("Piano");
  // An id that matches no garden. Neither planted garden is the default, so the first one is
  // taken.
  settings_.saveAll({{"active_garden_id", "gone"}});
  EXPECT_EQ(openPage().activeGarden()->id, first.id) << "no default garden: the first one";

  // Two gardens exist already, yet after this call there is a default one, and it now wins over
  // the first.
  gardens_.flowerDefaultsIfEmpty();
  TimerPage& page = openPage();
  ASSERT_TRUE(page.activeGarden());
  EXPECT_TRUE(page.activeGarden()->isDefault);
  EXPECT_EQ(page.gardenLabel().get_text(), "My Garden");

  // From here on the same page is used, so each save has to reach it without a reopening.
  settings_.saveAll({{"active_garden_id", *second.id}});
  EXPECT_EQ(page.activeGarden()->id, second.id);
  settings_.saveAll({{"active_garden_id", ""}});
  EXPECT_TRUE(page.activeGarden()->isDefault) << "an empty id counts as none";
}

TEST_F(TimerPageTest, SheetChangesAreSavedAtOnceAndThePageReloads) {
  gardens_.flowerDefaultsIfEmpty();
  const Garden piano = plant("Piano practice");
  TimerPage& page = openPage();
  TimerSettingsSheet& sheet = openSheet();
  ASSERT_NE(sheet.gardenDropDown(), nullptr);
  // No active garden has been saved, so the page and the sheet must agree on the fallback.
  EXPECT_EQ(sheet.gardenDropDown()->selectedId(), *page.activeGarden()->id);
  const int before = settings_.revision().value();

  // A key step on the work slider commits at once.
  sheet.slider(0).grab_focus();
  testing::sendKey(sheet.slider(0), GDK_KEY_Right);
  // The work length starts at its default of 25, and one key press moves it by one minute.
  EXPECT_EQ(sheet.values()[0], 26);
  EXPECT_EQ(sheet.valueLabel(0).get_text(), "26 min");
  EXPECT_EQ(stored("work_minutes"), "26");
  EXPECT_EQ(stored("short_break_minutes"), "5") << "all four values are written";
  EXPECT_EQ(stored("long_break_after"), "4");
  EXPECT_EQ(page.workDisplay().get_text(), "26:00");
  EXPECT_GT(settings_.revision().value(), before);

  // Moving a slider beyond its range stops at the maximum.
  sheet.slider(3).set_value(9);
  EXPECT_EQ(sheet.valueLabel(3).get_text(), "6 intervals");
  EXPECT_EQ(stored("long_break_after"), "6");
  // Below the minimum of 2, so the slider stops there and 2 is what gets stored.
  sheet.slider(3).set_value(1);
  EXPECT_EQ(stored("long_break_after"), "2");

  sheet.autoBreakRow().control().set_active(true);
  EXPECT_EQ(stored("auto_break"), "1");
  EXPECT_TRUE(page.autoBreak());
  sheet.autoBreakRow().control().set_active(false);
  EXPECT_EQ(stored("auto_break"), "0");

  sheet.gardenDropDown()->clicked();
  // The drop-down's list sits in a popover that the window holds.
  auto* list = findDescendant<Gtk::ListBox>(window_);
  ASSERT_NE(list, nullptr);
  // Row 0 is the default garden, and the piano garden planted after it is row 1.
  list->get_row_at_index(1)->activate();
  EXPECT_EQ(stored("active_garden_id"), *piano.id);
  EXPECT_EQ(page.gardenLabel().get_text(), "Piano practice");
  EXPECT_EQ(page.activeGarden()->id, piano.id);
}

TEST_F(TimerPageTest, RestoreDefaultsSavesTheFourDefaultsAndLeavesAutoBreak) {
  // All four lengths differ from their defaults, so a value that was not restored would show. Auto
  // break is on, so its survival can be seen too.
  settings_.saveAll({{"work_minutes", "50"},
                     {"short_break_minutes", "10"},
                     {"long_break_minutes", "20"},
                     {"long_break_after", "6"},
                     {"auto_break", "1"}});
  TimerPage& page = openPage();
  TimerSettingsSheet& sheet = openSheet();
  EXPECT_EQ(sheet.slider(0).value(), 50);
  EXPECT_EQ(accessibleName(sheet.restoreButton()), "Restore defaults");
  EXPECT_EQ(sheet.restoreButton().get_tooltip_text(), "Restore defaults");

  sheet.restoreButton().clicked();
  EXPECT_EQ(stored("work_minutes"), "25");
  EXPECT_EQ(stored("short_break_minutes"), "5");
  EXPECT_EQ(stored("long_break_minutes"), "15");
  EXPECT_EQ(stored("long_break_after"), "4");
  EXPECT_EQ(stored("auto_break"), "1");
  EXPECT_TRUE(sheet.autoBreak());
  // Sliders and defaults share one order: work, short break, long break, then the number of
  // intervals before a long break.
  for (std::size_t i = 0; i < kTimerSettingCount; ++i)
    EXPECT_EQ(sheet.slider(i).value(), defaultTimerValues()[i]);
  EXPECT_EQ(sheet.valueLabel(2).get_text(), "15 min");
  EXPECT_EQ(page.workDisplay().get_text(), "25:00");
}

TEST_F(TimerPageTest, SheetTextsFollowTheLanguage) {
  struct Case {
    AppLanguage language;
    int value;
    std::array<const char*, 4> labels;
    std::array<const char*, 4> texts;
  };
  // The value 1 checks the English singular, "1 interval", and 3 the plural. Chinese uses the same
  // wording for any number, so one value is enough.
  const Case cases[] = {
      {AppLanguage::english,
       1,
       {"Work interval duration", "Short break duration", "Long break duration", "Long break after"},
       {"1 min", "1 min", "1 min", "1 interval"}},
      {AppLanguage::english, 3, {}, {"3 min", "3 min", "3 min", "3 intervals"}},
      {AppLanguage::chinese,
       3,
       {"专注时长", "短休息时长", "长休息时长", "多少次后长休息"},
       {"3 分钟", "3 分钟", "3 分钟", "3 个间隔"}},
  };
  for (const Case& c : cases) {
    ScopedLanguage language(c.language);
    for (std::size_t i = 0; i < kTimerSettingCount; ++i) {
      // The second English case leaves its labels empty, which makes these pointers null. The
      // first case has checked those labels already.
      if (c.labels[i]) {
        EXPECT_EQ(timerSettingLabel(timerSettings()[i]), c.labels[i]);
      }
      EXPECT_EQ(timerSettingValueText(timerSettings()[i], c.value), c.texts[i]);
    }
  }
}

TEST_F(TimerPageTest, EveryControlIsNamedAndReachableWithTheKeyboard) {
  gardens_.flowerDefaultsIfEmpty();
  TimerPage& page = openPage();
  EXPECT_EQ(accessibleName(page.startButton()), "It's Melliwax");
  EXPECT_EQ(accessibleName(page.labelPill()), "My Garden, 25:00");
  // An empty result means that Tab reached every control on the page.
  EXPECT_EQ(testing::missedByTab(window_, page), "");

  // Enter on the focused pill opens the sheet.
  page.labelPill().grab_focus();
  testing::sendKey(page.labelPill(), GDK_KEY_Return);
  // The sheet is awaited by running the main loop, since the key press need not have opened it by
  // the time sendKey returns.
  ASSERT_TRUE(runUntil([&] { return host_->modalCount() == 1; }));
  auto* sheet = findDescendant<TimerSettingsSheet>(*host_->topModal());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(accessibleName(*sheet->gardenDropDown()), "Garden");
  EXPECT_EQ(accessibleName(sheet->slider(1)), "Short break duration");
  EXPECT_EQ(accessibleName(sheet->autoBreakRow().control()), "Auto start break");
  EXPECT_EQ(testing::missedByTab(window_, *host_->topModal()), "");
  EXPECT_TRUE(testing::focusWithin(window_, *host_->topModal())) << "Tab stays inside the open sheet";

  // Escape closes the sheet; nothing changed, nothing written.
  const int revision = settings_.revision().value();
  testing::sendKey(*sheet, GDK_KEY_Escape);
  ASSERT_TRUE(runUntil([&] { return host_->modalCount() == 0; }));
  EXPECT_EQ(settings_.revision().value(), revision);
  EXPECT_EQ(window_.get_focus(), &page.labelPill()) << "the keyboard is back on the pill that opened it";
}

TEST(DailyGoalCardTest, ShowsTheHarvestAgainstTheGoalAndTheStreak) {
  struct Case {
    std::int64_t drops;
    int goal;
    std::int64_t streak;
    AppLanguage language;
    const char* title;
    const char* count;
    double progress;
    const char* streakText;  // null: no streak row
  };
  // Progress stops at 1.0 while the count goes on: 9 of 8 drops reads "9 / 8 drops" with a full
  // bar. Below the goal it is the plain fraction, 3 / 8 = 0.375. A streak of 0 hides its row.
  const Case cases[] = {
      {3, 8, 0, AppLanguage::english, "Today's harvest", "3 / 8 drops", 0.375, nullptr},
      {8, 8, 3, AppLanguage::english, "Daily goal reached", "8 / 8 drops", 1.0, "3-day streak"},
      {9, 8, 1, AppLanguage::english, "Daily goal reached", "9 / 8 drops", 1.0, "1-day streak"},
      {0, 3, 0, AppLanguage::english, "Today's harvest", "0 / 3 drops", 0.0, nullptr},
      {2, 3, 5, AppLanguage::chinese, "今日采蜜", "2 / 3 滴", 2.0 / 3, "连续 5 天"},
      {12, 12, 30, AppLanguage::chinese, "今日目标达成", "12 / 12 滴", 1.0, "连续 30 天"},
  };
  // One card serves all the cases, so the streak row has to disappear and come back as well, as it
  // does between the streaks of 1, 0 and 5.
  DailyGoalCard card;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Set before update(), which fills in the texts compared below.
    ScopedLanguage language(c.language);
    card.update(c.drops, c.goal, c.streak);
    // Meeting the goal exactly counts as reaching it.
    const bool reached = c.drops >= c.goal;
    EXPECT_EQ(card.reached(), reached);
    EXPECT_EQ(card.title().get_text(), c.title);
    EXPECT_EQ(card.count().get_text(), c.count);
    EXPECT_DOUBLE_EQ(card.progress(), c.progress);
    EXPECT_EQ(card.statusIcon(), reached ? AppIcons::checkCircle : AppIcons::hive);
    EXPECT_EQ(card.streakShown(), c.streakText != nullptr);
    if (c.streakText) {
      EXPECT_EQ(card.streakText().get_text(), c.streakText);
    }
  }
}

TEST_F(TimerPageTest, TodaysFiguresAreReadAfterTheFirstFrameNotWhileThePageIsBuilt) {
  recordSessionAt(clock_.now() - 1h);
  // Built directly and not with openPage(), which also shows the window; the state before the
  // first frame could not be seen there.
  TimerPage page(TimerPageServices{settings_, gardens_, stats_, goal_, clock_, clock_, {}});
  EXPECT_FALSE(page.dailyLoaded()) << "the first frame does not wait for the streak";
  EXPECT_FALSE(page.dailyGoalCard().get_visible());
  EXPECT_EQ(page.workDisplay().get_text(), "25:00") << "the settings are in the first frame";
  // Showing the window lets the first frames through, after which the day's figures must be there.
  testing::showInWindow(window_, page, 520, 760);
  ASSERT_TRUE(page.dailyLoaded());
  EXPECT_TRUE(page.dailyGoalCard().get_visible());
  EXPECT_EQ(page.dailyGoalCard().count().get_text(), "1 / 3 drops");
}

TEST_F(TimerPageTest, CardFollowsSessionsAndTheGoal) {
  recordSessionAt(clock_.now() - 1h);
  // At 15:30 on 11 March, so only one drop counts for today, but the streak covers two days.
  recordSessionAt(clock_.now() - 24h);  // yesterday: streak, not today's drops
  TimerPage& page = openPage();
  ASSERT_TRUE(page.dailyLoaded());
  DailyGoalCard& card = page.dailyGoalCard();
  EXPECT_TRUE(card.get_visible());
  EXPECT_EQ(card.count().get_text(), "1 / 3 drops");
  EXPECT_EQ(card.streakText().get_text(), "2-day streak");

  recordSessionAt(clock_.now());
  EXPECT_EQ(card.count().get_text(), "2 / 3 drops") << "the card reloads on the repository revision";
  // The goal drops to the two sessions already recorded, so the card turns to "reached" without a
  // new session.
  goal_.set(2);
  EXPECT_EQ(card.count().get_text(), "2 / 2 drops");
  EXPECT_EQ(card.title().get_text(), "Daily goal reached");
  EXPECT_TRUE(card.reached());
}

TEST_F(TimerPageTest, AtLocalMidnightTheCardTurnsToTheNewDayByItself) {
  // Berlin skips from 2:00 to 3:00 on 30 March 2025, so the day after this midnight has only 23
  // hours.
  clock_.setWallTime(testing::localTime(2025, 3, 29, 23, 58));  // the night before the clocks change
  recordSessionAt(clock_.now() - 10min);
  recordSessionAt(clock_.now() - 40min);
  TimerPage& page = openPage();
  DailyGoalCard& card = page.dailyGoalCard();
  EXPECT_EQ(card.count().get_text(), "2 / 3 drops");

  // The rollover comes just after midnight: at 0:00:00 the card still shows the old day, one
  // second later the new one.
  clock_.advance(2min);  // exactly midnight: not yet
  EXPECT_EQ(card.count().get_text(), "2 / 3 drops");
  clock_.advance(1s);
  EXPECT_EQ(card.count().get_text(), "0 / 3 drops");
  EXPECT_EQ(card.streakText().get_text(), "1-day streak") << "yesterday still counts";

  // A 23-hour day follows; the next rollover comes at the next local midnight again.
  recordSessionAt(clock_.now() + 1h);
  clock_.advance(2h);
  EXPECT_EQ(card.count().get_text(), "1 / 3 drops");
  // Lands exactly on the next midnight, 20 h 59 min 59 s ahead: 23 hours less the two hours and
  // one second already spent. A timer set for 24 hours would come an hour late. The difference may
  // have a finer unit than seconds, hence the rounding.
  clock_.advance(std::chrono::ceil<std::chrono::seconds>(testing::localTime(2025, 3, 31) - clock_.now()));
  EXPECT_EQ(card.count().get_text(), "1 / 3 drops");
  clock_.advance(1s);
  EXPECT_EQ(card.count().get_text(), "0 / 3 drops");
  // Two rollovers have passed by now, and each must have left just its successor waiting.
  EXPECT_EQ(clock_.pendingTimers(), 1u) << "one rollover timer at a time";

  page_.reset();
  EXPECT_EQ(clock_.pendingTimers(), 0u) << "the page cancels its timer when it goes";
}

}  // namespace
}  // namespace melliwax
