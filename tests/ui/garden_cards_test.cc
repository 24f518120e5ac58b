// The flower card and the harvest list of the garden detail page on real widgets: what they
// show for edge-case data, what their taps report, and that every control has a name and a key.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/garden_flower_card.h"
#include "pages/garden_harvest_list.h"
#include "scoped_language.h"
#include "ui_events.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::accessibleName;
using testing::localTime;

// Builds flower cards and harvest lists straight from plain records, without database or page, and
// checks what their labels, accessible names and callbacks give back. The static helpers fill in
// records that differ just in what a test cares about. Each test passes them to a widget along
// with now_, the fixed moment that decides what counts as today. Tests that need sizes, real
// pointer clicks or Tab order first place the widget in window_; the others read it unshown.
class GardenCardsTest : public ::testing::Test {
 protected:
  static Flower flower(std::int64_t completed, std::int64_t estimate, bool isCompleted,
                       std::optional<TimePoint> scheduled = std::nullopt) {
    Flower f;
    f.id = "flower-1";
    f.gardenId = "garden-1";
    f.title = "Read chapter 4";
    f.completedPomodoros = completed;
    f.estimatedPomodoros = estimate;
    f.isCompleted = isCompleted;
    f.scheduledDate = scheduled;
    return f;
  }

  // The id is made from the minutes, so two sessions of the same length share one. A test that
  // tells rows apart by id has to give them different lengths, such as 25 and 50.
  static FocusSession session(TimePoint completedAt, std::optional<std::string> flowerId,
                              std::int64_t minutes = 25) {
    FocusSession s;
    s.id = "session-" + std::to_string(minutes);
    s.gardenId = "garden-1";
    s.flowerId = std::move(flowerId);
    s.completedAt = completedAt;
    s.durationMinutes = minutes;
    return s;
  }

  // Stands before now_ because members are built in declaration order, so the zone object already
  // exists when localTime works out now_.
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  TimePoint now_ = localTime(2025, 3, 12, 15, 30);
  Gtk::Window window_;
};

TEST_F(GardenCardsTest, FlowerCardShowsBloomsCheckTitleAndTodayPill) {
  struct Case {
    const char* name;
    Flower flower;
    std::string blooms;
    bool hexagon;
    bool struck;
    bool today;
  };
  // With now_ at 15:30, today's case lies 8 h 29 min ahead and tomorrow's 8 h 30 min. That single
  // minute crosses midnight, so the pill has to go by the local calendar date and not by the hours
  // left.
  const TimePoint today = localTime(2025, 3, 12, 23, 59);
  const TimePoint tomorrow = localTime(2025, 3, 13, 0, 0);
  // The bloom count follows the completed pomodoros and is not capped by the estimate: 9 of 3
  // still gives nine blooms. Blooms and hexagon exclude each other, and with 0 completed the
  // hexagon stands in.
  const Case cases[] = {
      {"nothing completed shows the hexagon", flower(0, 3, false), "", true, false, false},
      {"three blooms", flower(3, 4, false), "🌼🌼🌼", false, false, false},
      {"nine blooms beyond an estimate of three", flower(9, 3, true), "🌼🌼🌼🌼🌼🌼🌼🌼🌼", false, true, false},
      {"completed and planned for today shows both", flower(1, 1, true, today), "🌼", false, true, true},
      {"open and planned for today", flower(0, 2, false, today), "", true, false, true},
      {"planned for tomorrow has no pill", flower(0, 2, false, tomorrow), "", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GardenFlowerCard card(c.flower, {}, false, now_);
    EXPECT_EQ(card.bloomsLabel().get_visible(), !c.blooms.empty());
    if (!c.blooms.empty()) {
      EXPECT_EQ(card.bloomsLabel().get_text(), c.blooms);
    }
    EXPECT_EQ(card.hexagonShown(), c.hexagon);
    EXPECT_EQ(card.title().get_text(), "Read chapter 4");
    // get_text() returns the title with its markup removed, so a strike-through can be seen just
    // in get_label(), which keeps the raw <s> tag.
    EXPECT_EQ(card.title().get_label().find("<s>") != Glib::ustring::npos, c.struck);
    EXPECT_EQ(card.check().completed(), c.flower.isCompleted);
    EXPECT_EQ(card.todayShown(), c.today);
    // The description gives completed over estimate even when the first is larger, so the
    // nine-bloom case reads "9/3 pomodoros".
    EXPECT_EQ(card.body().get_accessible()->get_description(),
              std::to_string(c.flower.completedPomodoros) + "/" +
                  std::to_string(c.flower.estimatedPomodoros) + " pomodoros")
        << "a screen reader hears the progress the blooms show";
    // The card was built with false as its third argument, which leaves out the drag handle;
    // callers have to expect a null pointer here.
    EXPECT_EQ(card.dragHandle(), nullptr);
  }
}

TEST_F(GardenCardsTest, AContainerShowingAllItHoldsKeepsTheHiddenPartsHidden) {
  // The box takes over the managed card and deletes it, so the raw pointer is good just as long as
  // the box lives.
  auto* card = Gtk::manage(new GardenFlowerCard(flower(2, 3, false), {}, true, now_));
  Gtk::Box box;
  box.add(*card);
  // show_all() walks down into children and would reveal the hexagon and the pill too, unless the
  // card keeps them out of it. Two completed pomodoros and no scheduled date mean both must stay
  // hidden while the blooms show.
  box.show_all();
  EXPECT_FALSE(card->hexagonShown());
  EXPECT_FALSE(card->todayShown());
  EXPECT_TRUE(card->bloomsLabel().get_visible());
}

TEST_F(GardenCardsTest, FlowerCardReportsEachTapToItsOwnCallback) {
  // The callbacks capture this vector by reference, so it is declared before the card and outlives
  // it.
  std::vector<std::string> calls;
  GardenFlowerCardActions actions{
      .onToggle = [&](const Flower& f,
                      bool completed) { calls.push_back(f.title + (completed ? " -> done" : " -> open")); },
      .onTap = [&] { calls.push_back("tap"); },
      .onStartFocus = [&] { calls.push_back("focus"); },
  };
  GardenFlowerCard card(flower(1, 2, false), actions, true, now_);
  testing::showInWindow(window_, card, 420, 120);

  card.checkButton().clicked();
  card.body().clicked();
  card.playButton().clicked();
  // The check reports the state being asked for, the opposite of the current one: the open flower
  // gave "done", and the completed one set here gives "open". The callbacks passed at construction
  // stay in use after setFlower().
  card.setFlower(flower(2, 2, true), now_);
  card.checkButton().clicked();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Read chapter 4 -> done", "tap", "focus", "Read chapter 4 -> open"}));

  // A real click on the check hits only the check.
  testing::Pointer pointer;
  // The click goes through the pointer at the middle of the check, which needs the size allocated
  // by showInWindow(). Were the body to receive it as well, a sixth entry, "tap", would follow the
  // expected fifth.
  pointer.click(card.checkButton(), card.checkButton().get_allocated_width() / 2.0,
                card.checkButton().get_allocated_height() / 2.0);
  testing::pump();
  EXPECT_EQ(calls.back(), "Read chapter 4 -> open");
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(GardenCardsTest, FlowerCardControlsAreNamedAndReachedByTab) {
  GardenFlowerCard card(flower(0, 1, false), {}, true, now_);
  testing::showInWindow(window_, card, 420, 120);
  ASSERT_NE(card.dragHandle(), nullptr);
  EXPECT_EQ(accessibleName(card.checkButton()), "Mark as done: Read chapter 4");
  EXPECT_EQ(accessibleName(card.body()), "Read chapter 4");
  EXPECT_EQ(accessibleName(card.playButton()), "Start focus: Read chapter 4");
  EXPECT_EQ(accessibleName(*card.dragHandle()), "Reorder: Read chapter 4");
  EXPECT_EQ(card.playButton().get_tooltip_text(), "Start focus: Read chapter 4");
  EXPECT_EQ(testing::missedByTab(window_, card), "");

  // Stays in scope to the end of the test so that the names below are read in Chinese. Just the
  // wording around the title changes; the title is the user's own text and stays as it is.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  card.setFlower(flower(1, 1, true, now_), now_);
  EXPECT_EQ(accessibleName(card.checkButton()), "标记为未完成: Read chapter 4");
  EXPECT_TRUE(card.todayShown());
}

TEST_F(GardenCardsTest, FlowerTitleWithMarkupCharactersIsShownAsWritten) {
  // The flower is completed, so its title is wrapped in strike-through markup. The title's own <,
  // > and & have to be escaped before that, or Pango would read them as tags.
  Flower f = flower(0, 1, true);
  f.title = "<b>a & b</b>";
  GardenFlowerCard card(f, {}, false, now_);
  EXPECT_EQ(card.title().get_text(), "<b>a & b</b>");
}

TEST_F(GardenCardsTest, HarvestTimeIsMonthDayAndZeroPaddedClock) {
  // Month and day carry no leading zero, while hour and minute have two digits. On 30 March 2025
  // Berlin jumps from 02:00 to 03:00, so the last case is the first minute of summer time and
  // equals 01:00 UTC.
  const std::pair<TimePoint, const char*> cases[] = {
      {localTime(2025, 3, 1, 0, 7), "3/1 00:07"},
      {localTime(2025, 3, 7, 9, 5), "3/7 09:05"},
      {localTime(2025, 12, 31, 23, 59), "12/31 23:59"},
      // The day the clocks go forward: local time, not UTC.
      {localTime(2025, 3, 30, 3, 0), "3/30 03:00"},
  };
  for (const auto& [when, expected] : cases) {
    EXPECT_EQ(GardenHarvestCard::timeLabel(when), expected);
  }
}

TEST_F(GardenCardsTest, HarvestRowsShowGardenFlowerTimeAndThePillOnlyWhenCompleted) {
  const std::vector<FocusSession> sessions{session(localTime(2025, 3, 1, 0, 7), "flower-1", 25),
                                           session(localTime(2025, 3, 7, 9, 5), std::nullopt, 50)};
  auto gardenName = [](const FocusSession&) { return std::string("Thesis"); };
  auto flowerTitle = [](const FocusSession& s) -> std::optional<std::string> {
    if (s.flowerId) return "Read chapter 4";
    return std::nullopt;
  };
  // Both rounds use the same sessions, so the missing pill comes from the list's interrupted flag
  // and not from anything in a session.
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "completed");
    std::vector<std::string> tapped;
    GardenHarvestList list(
        sessions, gardenName, flowerTitle, [&](const FocusSession& s) { tapped.push_back(*s.id); },
        interrupted);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.card(0).titleLabel().get_text(), "Thesis  ·  Read chapter 4");
    EXPECT_EQ(list.card(1).titleLabel().get_text(), "Thesis") << "no flower: the garden name only";
    EXPECT_EQ(list.card(0).time().get_text(), "3/1 00:07");
    if (interrupted) {
      EXPECT_EQ(list.card(0).durationPill(), nullptr);
      EXPECT_EQ(list.card(1).durationPill(), nullptr);
    } else {
      ASSERT_NE(list.card(1).durationPill(), nullptr);
      EXPECT_EQ(list.card(1).durationPill()->get_text(), "50 min");
    }
    // One divider between the two rows, none above the first.
    const auto children = list.get_children();
    // Two cards and the divider between them make three children, so a child's index is not the
    // same as its card's index.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(dynamic_cast<Gtk::Separator*>(children[1]), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Separator*>(children[0]), nullptr);

    // Tapping from the bottom up shows that each row hands over its own session and not the next
    // one in order.
    list.card(1).clicked();
    list.card(0).clicked();
    EXPECT_EQ(tapped, (std::vector<std::string>{"session-50", "session-25"}));
  }
}

TEST_F(GardenCardsTest, HarvestRowsAreNamedForScreenReadersAndInChinese) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  GardenHarvestList list(
      {session(localTime(2025, 3, 1, 0, 7), "flower-1", 25)},
      [](const FocusSession&) { return std::string("万花园"); },
      [](const FocusSession&) { return std::optional<std::string>("读书"); }, {}, false);
  ASSERT_NE(list.card(0).durationPill(), nullptr);
  EXPECT_EQ(list.card(0).durationPill()->get_text(), "25 分钟");
  // The spoken name joins garden, flower, time and duration with commas, while the visible title
  // sets garden and flower apart with a dot.
  EXPECT_EQ(accessibleName(list.card(0)), "万花园, 读书, 3/1 00:07, 25 分钟");
  testing::showInWindow(window_, list, 420, 200);
  EXPECT_EQ(testing::missedByTab(window_, list), "");
}

TEST_F(GardenCardsTest, AnEmptyListIsAnEmptyCard) {
  // With no sessions there is nothing to name, so the list has to manage with empty callbacks.
  GardenHarvestList list({}, {}, {}, {}, false);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(list.get_children().empty());
  EXPECT_TRUE(list.get_style_context()->has_class("garden-harvest-list"));
}

TEST_F(GardenCardsTest, LongNamesNeverWidenTheCards) {
  // The long runs have no spaces to break at, and the emoji and Chinese characters between them
  // bring in wider glyphs from other fonts.
  const std::string longName = std::string(60, 'W') + "🌼花园🐝" + std::string(200, 'x');
  Flower shortFlower = flower(2, 3, false, now_);
  Flower longFlower = shortFlower;
  longFlower.title = longName;
  int shortMin = 0, shortNatural = 0, longMin = 0, longNatural = 0;
  GardenFlowerCard shortCard(shortFlower, {}, true, now_);
  GardenFlowerCard longCard(longFlower, {}, true, now_);
  shortCard.get_preferred_width(shortMin, shortNatural);
  longCard.get_preferred_width(longMin, longNatural);
  // The minimum width is compared, since that is what can force a window wider; one pixel is
  // allowed for rounding.
  EXPECT_LE(longMin, shortMin + 1) << "the title gives way to an ellipsis";
  EXPECT_EQ(longCard.title().get_ellipsize(), Pango::ELLIPSIZE_END);

  // Both lists hold this one session, so the names alone can make their widths differ.
  const FocusSession s = session(now_, "flower-1");
  GardenHarvestList shortList(
      {s}, [](const FocusSession&) { return std::string("Thesis"); },
      [](const FocusSession&) { return std::optional<std::string>("Read"); }, {}, false);
  GardenHarvestList longList(
      {s}, [&](const FocusSession&) { return longName; },
      [&](const FocusSession&) { return std::optional<std::string>(longName); }, {}, false);
  shortList.get_preferred_width(shortMin, shortNatural);
  longList.get_preferred_width(longMin, longNatural);
  EXPECT_LE(longMin, shortMin + 1);

  // Laid out at a phone's width, the title stays on one line.
  testing::showInWindow(window_, longCard, 360, 120);
  // At 360 pixels the card has to fit, keep its title on one line and still leave the play button
  // on screen.
  EXPECT_LE(longCard.get_allocated_width(), 360);
  EXPECT_EQ(const_cast<Gtk::Label&>(longCard.title()).get_layout()->get_line_count(), 1);
  EXPECT_TRUE(longCard.playButton().get_mapped());
}

}  // namespace
}  // namespace melliwax
