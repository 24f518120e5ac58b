// The flower edit page, its date sheet and the calendar on real widgets, with a fake clock in a
// zone that changes its clocks, over a temporary encrypted database for what the callers store.
#include "pages/flower_edit_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/flower_date_sheet.h"
#include "pages/flower_dates.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "utils/local_time.h"
#include "widgets/app_icons.h"
#include "widgets/date_picker.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono;
using testing::findDescendant;
using testing::localTime;
using testing::runUntil;

// Makes a predicate for findDescendant() that matches a button by its visible label. The label is
// moved into the lambda, so the predicate stays valid after the call. It must be given in the
// language shown at that moment.
auto labelled(std::string label) {
  return [label = std::move(label)](Gtk::Button& button) { return button.get_label() == label; };
}

// Drives the edit page as a caller would: open() shows it over home_ and records its answer, the
// tests change fields or go through the date sheet and the calendar, and save() presses the button
// and hands back the resulting flower. The page itself stores nothing, so tests that care about
// lists or rows insert or update the result through the repository. Time comes from the fake clock
// and the zone from zone_, and both must be set before a page is opened.
class FlowerEditPageTest : public ::testing::Test {
 protected:
  FlowerEditPageTest() : navigator_(home_), host_(navigator_) {
    // Wednesday afternoon, 12 March 2025, is today unless a test moves the clock. localTime()
    // reads it as Berlin time because zone_ is already in force.
    clock().setWallTime(localTime(2025, 3, 12, 15, 30));
    testing::showInWindow(window_, host_, 520, 760);
  }

  testing::FakeClock& clock() { return data_.clock; }
  GardenRepository& repository() { return data_.repository; }

  Garden plant(const std::string& name, const std::string& icon = "code", std::uint32_t color = 0xFF2F80ED) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey(icon);
    garden.iconColor = color;
    // Returns the repository's copy, because that one carries the id the page and the tests need.
    return repository().insertGarden(garden);
  }

  // Stores the flower first and returns the stored copy, so that editing starts from a flower with
  // an id.
  Flower flowerIn(const Garden& garden, const std::string& title, std::optional<TimePoint> date,
                  std::int64_t estimate = 2) {
    Flower flower;
    flower.gardenId = garden.id.value_or("");
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    flower.scheduledDate = date;
    return repository().insertFlower(flower);
  }

  FlowerEditPage& open(std::vector<Garden> gardens, std::optional<Flower> flower = std::nullopt) {
    // Forgets the answer of an earlier page; otherwise save() or a check on answered_ could pass
    // on an old result.
    answered_ = false;
    result_.reset();
    showFlowerEditPage(
        home_, std::move(gardens), std::move(flower),
        [this](std::optional<Flower> result) {
          // The page answers with a flower when it is saved and with nothing when it is closed, so
          // the call itself has to be recorded apart from the value.
          answered_ = true;
          result_ = std::move(result);
        },
        clock());
    // Failures throw here, since ASSERT cannot be used in a method that returns a reference. The
    // reference is good until the page is popped.
    if (!runUntil([&] { return !navigator_.transitioning(); }))
      throw std::runtime_error("page did not settle");
    auto* page = dynamic_cast<FlowerEditPage*>(&navigator_.topPage());
    if (page == nullptr) throw std::runtime_error("the edit page did not open");
    return *page;
  }

  // Opens the date sheet and chooses a row.
  void choose(FlowerEditPage& page, FlowerDateChoice choice) {
    // The sheet opens as a modal layer over the page, so it is looked up there and not among the
    // page's own children. A failed ASSERT leaves only this helper, not the test that called it.
    page.pickDate();
    ModalLayer* layer = OverlayHost::of(page).topModal();
    ASSERT_NE(layer, nullptr);
    auto* sheet = findDescendant<FlowerDateSheet>(*layer);
    ASSERT_NE(sheet, nullptr);
    sheet->row(choice).clicked();
  }

  // Opens the calendar through the sheet's Custom row.
  DatePickerPanel& openCalendar(FlowerEditPage& page) {
    choose(page, FlowerDateChoice::custom);
    // By now the Custom row has put the calendar on top, so the layer must be fetched again.
    ModalLayer* layer = OverlayHost::of(page).topModal();
    auto* panel = layer != nullptr ? findDescendant<DatePickerPanel>(*layer) : nullptr;
    if (panel == nullptr) throw std::runtime_error("the calendar did not open");
    return *panel;
  }

  Flower save(FlowerEditPage& page) {
    page.saveButton().clicked();
    // Checked straight after the click without running the main loop, so the page has to deliver
    // its answer within the click. A blank title leaves answered_ false and ends here.
    if (!answered_ || !result_) throw std::runtime_error("the page did not close with a flower");
    return *result_;
  }

  bool stillOpen(FlowerEditPage& page) { return &navigator_.topPage() == &page; }

  // First member on purpose of order: the zone is set before the clock and the database exist and
  // is given back after they are gone.
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::GardenFixture data_;
  Gtk::Label home_{"home"};
  Navigator navigator_;
  OverlayHost host_;
  Gtk::Window window_;
  // Tells "closed with nothing" from "not closed yet", as result_ is empty in both cases.
  bool answered_ = false;
  std::optional<Flower> result_;
};

TEST_F(FlowerEditPageTest, TheDateRowNamesTodayTomorrowYesterdayAndOtherwiseTheDate) {
  struct Case {
    const char* zone;
    // Functions and not values, because localTime() depends on the zone in force, and that is set
    // only inside the loop.
    TimePoint (*now)();
    TimePoint (*scheduled)();
    const char* english;
    const char* chinese;
  };
  // The row goes by calendar days, not by hours. At 00:00 on the 12th, 23:59 is almost a day away
  // and still Today, while at 15:30 the minute before midnight is under 16 hours back and already
  // Yesterday. In October, 25 October 00:00 lies 48.5 hours before 26 October 23:30, because that
  // day has 25 hours, and it must still read Yesterday.
  const Case cases[] = {
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2025, 3, 12, 0, 0); }, "Today", "今天"},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 0, 0); },
       [] { return localTime(2025, 3, 12, 23, 59); }, "Today", "今天"},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2025, 3, 13, 0, 0); }, "Tomorrow", "明天"},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2025, 3, 11, 23, 59); }, "Yesterday", "昨天"},
      // Overdue by more than a day, and a day after tomorrow.
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2025, 3, 1, 9, 0); }, "2025/3/1", "2025/3/1"},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2025, 3, 14, 0, 0); }, "2025/3/14", "2025/3/14"},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); },
       [] { return localTime(2026, 11, 7, 0, 0); }, "2026/11/7", "2026/11/7"},
      // Across the turn of the year.
      {"Europe/Berlin", [] { return localTime(2026, 12, 31, 23, 30); },
       [] { return localTime(2027, 1, 1, 0, 0); }, "Tomorrow", "明天"},
      {"Europe/Berlin", [] { return localTime(2027, 1, 1, 0, 10); },
       [] { return localTime(2026, 12, 31, 12, 0); }, "Yesterday", "昨天"},
      {"Europe/Berlin", [] { return localTime(2026, 12, 31, 8, 0); },
       [] { return localTime(2027, 1, 2, 0, 0); }, "2027/1/2", "2027/1/2"},
      // Days of 23 and 25 hours.
      {"Europe/Berlin", [] { return localTime(2025, 3, 30, 0, 30); },
       [] { return localTime(2025, 3, 31, 0, 0); }, "Tomorrow", "明天"},
      {"Europe/Berlin", [] { return localTime(2025, 10, 26, 23, 30); },
       [] { return localTime(2025, 10, 25, 0, 0); }, "Yesterday", "昨天"},
      {"America/Santiago", [] { return localTime(2025, 9, 6, 12, 0); },
       [] { return localTime(2025, 9, 7, 12, 0); }, "Tomorrow", "明天"},
  };
  const Garden garden = plant("Writing");
  for (const Case& c : cases) {
    // Has to come before c.now() and c.scheduled(), which are computed in this zone. It ends with
    // the round, so the next case starts from the fixture's zone.
    testing::LocalTimeZone zone(c.zone);
    clock().setWallTime(c.now());
    const TimePoint scheduled = c.scheduled();
    SCOPED_TRACE(std::string(c.zone) + " now " + LocalTime::of(clock().now()).iso8601() + ", planned " +
                 LocalTime::of(scheduled).iso8601());
    Flower flower = flowerIn(garden, "Draft", scheduled);
    FlowerEditPage& page = open({garden}, flower);
    EXPECT_EQ(page.dateLabel().get_text(), c.english);
    {
      // The page stays open while the language changes, and the inner scope switches back before
      // the next case compares English text.
      testing::ScopedLanguage chinese(AppLanguage::chinese);
      EXPECT_EQ(page.dateLabel().get_text(), c.chinese) << "the row follows a change of language";
    }
    navigator_.pop();
  }
}

TEST_F(FlowerEditPageTest, TodayAndTomorrowAreLocalMidnightsAlsoWhenTheClocksChange) {
  struct Case {
    // As above, the time is a function so that it is worked out in the zone of its own case.
    const char* zone;
    TimePoint (*now)();
    FlowerDateChoice choice;
    int year, month, day;  // the local date expected
  };
  // Adding 24 hours would fail here. From midnight on 26 October 2025 in Berlin it leads to 23:00
  // of the same day, because the day has 25 hours; the result must be midnight on the 27th.
  const Case cases[] = {
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); }, FlowerDateChoice::tomorrow, 2025, 3,
       13},
      {"Europe/Berlin", [] { return localTime(2025, 3, 12, 15, 30); }, FlowerDateChoice::today, 2025, 3, 12},
      // The evening before the spring change, and the morning of it (a 23-hour day).
      {"Europe/Berlin", [] { return localTime(2025, 3, 29, 23, 30); }, FlowerDateChoice::tomorrow, 2025, 3,
       30},
      {"Europe/Berlin", [] { return localTime(2025, 3, 30, 4, 0); }, FlowerDateChoice::tomorrow, 2025, 3, 31},
      // The autumn change (a 25-hour day), late in the evening.
      {"Europe/Berlin", [] { return localTime(2025, 10, 26, 23, 45); }, FlowerDateChoice::tomorrow, 2025, 10,
       27},
      {"Europe/Berlin", [] { return localTime(2025, 10, 26, 2, 30); }, FlowerDateChoice::today, 2025, 10, 26},
      {"Europe/Berlin", [] { return localTime(2026, 12, 31, 23, 59); }, FlowerDateChoice::tomorrow, 2027, 1,
       1},
      // Chile moves its clocks at midnight: 7 September 2025 has no 00:00.
      {"America/Santiago", [] { return localTime(2025, 9, 6, 20, 0); }, FlowerDateChoice::tomorrow, 2025, 9,
       7},
  };
  const Garden garden = plant("Writing");
  for (const Case& c : cases) {
    testing::LocalTimeZone zone(c.zone);
    clock().setWallTime(c.now());
    SCOPED_TRACE(std::string(c.zone) + " " + LocalTime::of(clock().now()).iso8601());
    FlowerEditPage& page = open({garden});
    page.titleField().set_text("Plan");
    choose(page, c.choice);
    EXPECT_EQ(page.dateLabel().get_text(), c.choice == FlowerDateChoice::today ? "Today" : "Tomorrow");
    const Flower flower = save(page);
    ASSERT_TRUE(flower.scheduledDate);
    const LocalTime local = LocalTime::of(*flower.scheduledDate);
    EXPECT_EQ(local.year, c.year);
    EXPECT_EQ(local.month, c.month);
    EXPECT_EQ(local.day, c.day);
    // On most days this is 00:00. In Santiago on 7 September the clocks jump over that hour, so
    // the first instant reads 01:00, and a date stored as 00:00 would not exist.
    EXPECT_EQ(*flower.scheduledDate, startOfLocalDay(*flower.scheduledDate))
        << "the first instant of the day";
    // The same day reached from the clock's side: 0 days on for Today, 1 for Tomorrow.
    EXPECT_EQ(*flower.scheduledDate,
              addLocalDays(clock().now(), c.choice == FlowerDateChoice::today ? 0 : 1));

    // Stored, it is in the Today list on its own day and not the day before.
    const Flower stored = repository().insertFlower(flower);
    // Asks the repository anew at each call, so the same check can be used before and after the
    // clock moves.
    auto isListed = [&] {
      for (const Flower& listed : repository().getTodayFlowers())
        if (listed.id == stored.id) return true;
      return false;
    };
    EXPECT_EQ(isListed(), c.choice == FlowerDateChoice::today);
    // Twelve hours after the first instant is still the same local day, also on a day of 23 or 25
    // hours. In Santiago it reads 13:00.
    clock().setWallTime(*flower.scheduledDate + hours(12));
    EXPECT_TRUE(isListed());
    // Leaves the table as it was, so no flower of this case is around when the next one moves the
    // clock.
    repository().deleteFlower(*stored.id);
  }
}

TEST_F(FlowerEditPageTest, TheCalendarRunsFromTodayToTheEndOfNextYearAndStartsAtThePlannedDayOrToday) {
  struct Case {
    const char* name;
    TimePoint (*now)();
    // A plain calendar date, turned into a time point by localMidnightOf() once the clock is set.
    std::optional<year_month_day> planned;  // none: a new flower
    bool clearDateFirst;
    year_month_day start;
    year_month_day last;
  };
  // The start is the planned day unless that lies in the past: 27 February gives way to today, 12
  // March. The end depends on the current year, so two hours before New Year it is 31 December
  // 2026 and five minutes after midnight it is 31 December 2027.
  const Case cases[] = {
      {"new flower", [] { return localTime(2025, 3, 12, 15, 30); }, std::nullopt, false, 2025y / 3 / 12,
       2026y / 12 / 31},
      {"planned ahead", [] { return localTime(2025, 3, 12, 15, 30); }, 2025y / 5 / 20, false, 2025y / 5 / 20,
       2026y / 12 / 31},
      {"overdue", [] { return localTime(2025, 3, 12, 15, 30); }, 2025y / 2 / 27, false, 2025y / 3 / 12,
       2026y / 12 / 31},
      {"no date", [] { return localTime(2025, 3, 12, 15, 30); }, 2025y / 5 / 20, true, 2025y / 3 / 12,
       2026y / 12 / 31},
      {"on New Year's Eve", [] { return localTime(2025, 12, 31, 22, 0); }, std::nullopt, false,
       2025y / 12 / 31, 2026y / 12 / 31},
      {"on New Year's Day", [] { return localTime(2026, 1, 1, 0, 5); }, std::nullopt, false, 2026y / 1 / 1,
       2027y / 12 / 31},
  };
  const Garden garden = plant("Writing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock().setWallTime(c.now());
    std::optional<Flower> flower;
    if (c.planned) flower = flowerIn(garden, "Draft", localMidnightOf(*c.planned));
    FlowerEditPage& page = open({garden}, flower);
    // The flower was planned for 20 May, but after No date the calendar must open at today and not
    // at the old day.
    if (c.clearDateFirst) choose(page, FlowerDateChoice::noDate);
    const year_month_day today = localDateOf(clock().now());

    DatePickerPanel& calendar = openCalendar(page);
    EXPECT_EQ(calendar.selected(), c.start);
    // The step goes through sys_days because year_month_day has no arithmetic in days. On 1
    // January 2026 it gives 31 December 2025, and the panel must bring that back to today.
    calendar.choose(year_month_day{sys_days(today) - days(1)});
    EXPECT_EQ(calendar.selected(), today) << "no day before today";
    // One day past the end, always a 1 January, is pulled back to 31 December.
    calendar.choose(year_month_day{sys_days(c.last) + days(1)});
    EXPECT_EQ(calendar.selected(), c.last) << "no day after 31 December of next year";
    calendar.choose(c.last);
    EXPECT_EQ(calendar.selected(), c.last);

    auto* ok = findDescendant<Gtk::Button>(calendar, labelled("OK"));
    ASSERT_NE(ok, nullptr);
    ok->clicked();
    // The page holds a calendar date; only the saved flower below holds a time point, local
    // midnight of that date.
    EXPECT_EQ(page.scheduledDate(), c.last);
    EXPECT_EQ(page.dateLabel().get_text(), formatYmd(c.last));
    // A new flower has no title yet, and without one save() would not get an answer.
    page.titleField().set_text("Draft");
    EXPECT_EQ(save(page).scheduledDate, localMidnightOf(c.last));
  }
}

TEST_F(FlowerEditPageTest, DismissingTheSheetOrCancellingTheCalendarKeepsTheDate) {
  const Garden garden = plant("Writing");
  const Flower flower = flowerIn(garden, "Draft", localTime(2025, 5, 20, 0, 0));
  // Each entry leaves the date choice at a different stage: at the sheet, in the calendar after
  // another day was picked, and in the calendar untouched.
  const std::vector<std::pair<const char*, std::function<void(FlowerEditPage&)>>> cancels = {
      {"Escape on the sheet",
       [](FlowerEditPage& page) {
         page.pickDate();
         OverlayHost::of(page).topModal()->dismiss();
       }},
      {"Cancel in the calendar",
       [this](FlowerEditPage& page) {
         DatePickerPanel& calendar = openCalendar(page);
         // Picks a day different from 20 May, so the test would notice if a choice reached the
         // page before OK.
         calendar.choose(2025y / 6 / 1);
         findDescendant<Gtk::Button>(calendar, labelled("Cancel"))->clicked();
       }},
      {"calendar dismissed",
       [this](FlowerEditPage& page) {
         openCalendar(page);
         OverlayHost::of(page).topModal()->dismiss();
       }},
  };
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    FlowerEditPage& page = open({garden}, flower);
    cancel(page);
    EXPECT_EQ(page.scheduledDate(), 2025y / 5 / 20);
    EXPECT_EQ(page.dateLabel().get_text(), "2025/5/20");
    EXPECT_TRUE(stillOpen(page));
    EXPECT_FALSE(answered_);
    // Saved untouched, it comes back as it was; owner and order are the repository's to fill in.
    Flower expected = flower;
    expected.userId.clear();
    expected.sortOrder = 0;
    // Compares whole flowers, so a field that the page drops or changes on the way is noticed too.
    EXPECT_EQ(save(page), expected);
  }
}

TEST_F(FlowerEditPageTest, ScheduledWithoutADateStoresNoneAndTheFlowerIsInNeitherList) {
  const Garden garden = plant("Writing");
  FlowerEditPage& page = open({garden});
  page.titleField().set_text("Someday");
  choose(page, FlowerDateChoice::noDate);
  EXPECT_EQ(page.dateLabel().get_text(), "Scheduled (no date)");
  {
    // Only the text changes with the language; the choice of no date must survive it, as the save
    // below shows.
    testing::ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(page.dateLabel().get_text(), "计划（无日期）");
  }
  const Flower flower = save(page);
  EXPECT_EQ(flower.scheduledDate, std::nullopt);

  const Flower stored = repository().insertFlower(flower);
  // Looks at the row itself, because a missing date must be stored as NULL and not as some time
  // far away.
  EXPECT_EQ(data_.count("flowers", "id = ? AND scheduled_date IS NULL", {*stored.id}), 1);
  EXPECT_TRUE(repository().getTodayFlowers().empty());
  EXPECT_TRUE(repository().getScheduledFlowers().empty());
}

// A flower that arrives without a date is offered as Today, unlike one for which the user has just
// chosen No date. Saving it untouched therefore gives it a date: midnight of 12 March.
TEST_F(FlowerEditPageTest, AnExistingFlowerWithoutADateShowsTodayAndSavingPlansItForToday) {
  const Garden garden = plant("Writing");
  const Flower flower = flowerIn(garden, "Someday", std::nullopt);
  FlowerEditPage& page = open({garden}, flower);
  EXPECT_EQ(page.dateLabel().get_text(), "Today");
  const Flower saved = save(page);
  EXPECT_EQ(saved.scheduledDate, localTime(2025, 3, 12));
  // The page only returns the flower, so the test stores it before asking for the list. The
  // matching id shows that the old row was changed.
  repository().updateFlower(saved);
  const auto today = repository().getTodayFlowers();
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0].id, flower.id);
}

TEST_F(FlowerEditPageTest, ABlankTitleDoesNothingAndATitleIsSavedTrimmed) {
  const Garden garden = plant("Writing");
  // The last entry is an ideographic space and a no-break space, so trimming must know Unicode
  // blanks and not only the ASCII ones.
  const char* blanks[] = {"", " ", "   \t ", "\n", "\u3000\u00a0"};
  for (const char* blank : blanks) {
    SCOPED_TRACE(std::string("[") + blank + "]");
    FlowerEditPage& page = open({garden});
    page.titleField().set_text(blank);
    // Both ways to submit are tried on each blank, the button and the entry's activate signal,
    // which Enter sends.
    page.saveButton().clicked();
    page.titleField().activate();
    testing::pump();
    EXPECT_TRUE(stillOpen(page));
    EXPECT_FALSE(answered_);
    EXPECT_EQ(OverlayHost::root(page).currentSnackbar(), nullptr) << "no message";
    navigator_.pop();
  }
  FlowerEditPage& page = open({garden});
  // Blanks of both kinds are cut at the ends, while the ones between the words stay.
  page.titleField().set_text(" \t Write the abstract \u3000");
  EXPECT_EQ(save(page).title, "Write the abstract");
}

TEST_F(FlowerEditPageTest, TheTitleFieldHasTheKeyboardEnterSubmitsAndEscapeOrBackCloseWithNothing) {
  const Garden garden = plant("Writing");
  // has_focus() is true only in a window that is itself active, so without this the first check
  // would fail although the field is chosen.
  testing::activateWindow(window_);
  FlowerEditPage& page = open({garden});
  EXPECT_TRUE(page.titleField().has_focus());
  EXPECT_EQ(page.titleBar().title().get_text(), "Add Flower");
  EXPECT_EQ(testing::accessibleName(page.titleBar().backButton()), "Back");
  EXPECT_EQ(testing::accessibleName(page.saveButton()), "Save");
  EXPECT_EQ(page.titleField().get_placeholder_text(), "e.g. Write Project Proposal");
  page.titleField().set_text("Read chapter 3");
  // Enter must give the same result as the Save button, again with no main loop in between.
  testing::sendKey(page.titleField(), GDK_KEY_Return);
  ASSERT_TRUE(answered_);
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->title, "Read chapter 3");

  const std::vector<std::pair<const char*, std::function<void(FlowerEditPage&)>>> closes = {
      {"Escape", [](FlowerEditPage& page) { testing::sendKey(page.titleField(), GDK_KEY_Escape); }},
      {"back button", [](FlowerEditPage& page) { page.titleBar().backButton().clicked(); }},
  };
  for (const auto& [name, close] : closes) {
    SCOPED_TRACE(name);
    // open() has cleared the first answer, so answered_ can be true below only through this close.
    FlowerEditPage& again = open({garden});
    again.titleField().set_text("Not saved");
    close(again);
    EXPECT_TRUE(answered_);
    // Text was typed before, so an empty result shows that it was thrown away and not saved.
    EXPECT_EQ(result_, std::nullopt);
    EXPECT_EQ(navigator_.depth(), 0u);
  }
  // One flower was submitted in this test, yet the table is empty: storing is left to the caller.
  EXPECT_EQ(data_.count("flowers"), 0) << "the page writes nothing";
}

TEST_F(FlowerEditPageTest, TheEstimateStaysWithinOneToSeven) {
  const Garden garden = plant("Writing");
  struct Case {
    std::int64_t stored;
    const char* shown;
  };
  // Values above the range come down to 7 and values below it go up to 1, so 42 shows as 7 and -3
  // as 1.
  const Case cases[] = {{1, "1"}, {3, "3"}, {7, "7"}, {8, "7"}, {42, "7"}, {0, "1"}, {-3, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Flower flower = flowerIn(garden, "Draft", localTime(2025, 3, 12), 1);
    // Written as another device or an older version might have.
    data_.database.db().update("flowers", {{"estimated_pomodoros", c.stored}}, "id = ?", {*flower.id});
    // The page works from the flower it is given and not from the row, so the copy has to carry
    // the odd value as well.
    flower.estimatedPomodoros = c.stored;
    FlowerEditPage& page = open({garden}, flower);
    EXPECT_EQ(page.estimateDropDown().selectedId(), c.shown);
    // The drop-down was not touched, so what is saved is the value shown and not the one that came
    // in.
    EXPECT_EQ(save(page).estimatedPomodoros, std::stoi(c.shown));
  }

  FlowerEditPage& page = open({garden});
  EXPECT_EQ(page.estimateDropDown().selectedId(), "1") << "a new flower starts at one";
  // Ids just outside the range leave the drop-down with no selection, which proves that neither is
  // in the list.
  for (const char* missing : {"0", "8"}) {
    page.estimateDropDown().select(missing);
    EXPECT_EQ(page.estimateDropDown().selectedId(), "") << missing << " is not offered";
  }
  page.estimateDropDown().select("5");
  // select() sets what is shown; the signal is sent by hand to tell the page of the choice, as
  // when a user picks an entry.
  page.estimateDropDown().signalChosen().emit("5");
  EXPECT_EQ(page.estimate(), 5);
  page.titleField().set_text("Five");
  EXPECT_EQ(save(page).estimatedPomodoros, 5);
}

TEST_F(FlowerEditPageTest, TheGardenChoiceIsOfferedForSeveralGardensOrWhenEditing) {
  const Garden writing = plant("Writing", "edit_note", 0xFF27AE60);
  const Garden piano = plant("Piano", "piano", 0xFFEB5757);
  repository().flowerDefaultsIfEmpty();
  const auto all = repository().getAllGardens();

  // A new flower with one garden goes there without a choice.
  FlowerEditPage& single = open({piano});
  EXPECT_EQ(single.gardenDropDown(), nullptr);
  // Looks through the widgets as well, leaving out the estimate, so a drop-down that is on the
  // page but not reported would be found.
  EXPECT_EQ(
      findDescendant<IconDropDown>(single, [&](IconDropDown& d) { return &d != &single.estimateDropDown(); }),
      nullptr);
  single.titleField().set_text("Scales");
  EXPECT_EQ(save(single).gardenId, *piano.id);

  // Several gardens: the first is chosen, another can be.
  FlowerEditPage& several = open(all);
  ASSERT_NE(several.gardenDropDown(), nullptr);
  // Without a choice by the user, the first garden in the list is the one the flower goes to.
  EXPECT_EQ(several.gardenDropDown()->selectedId(), all.front().id.value());
  several.gardenDropDown()->select(*writing.id);
  several.gardenDropDown()->signalChosen().emit(*writing.id);
  several.titleField().set_text("Outline");
  EXPECT_EQ(save(several).gardenId, *writing.id);

  // Editing offers the choice even with one garden, and a move comes back as the new garden.
  const Flower flower = flowerIn(writing, "Outline", localTime(2025, 3, 12));
  FlowerEditPage& editing = open({writing}, flower);
  ASSERT_NE(editing.gardenDropDown(), nullptr);
  EXPECT_EQ(editing.gardenDropDown()->selectedId(), *writing.id);
  EXPECT_EQ(editing.titleBar().title().get_text(), "Edit Flower");
  // The comma expression first pops the unsaved editing page and then opens the next one.
  // `editing` must not be used after it.
  FlowerEditPage& moving = (navigator_.pop(), open(all, flower));
  moving.gardenDropDown()->signalChosen().emit(*piano.id);
  const Flower moved = save(moving);
  EXPECT_EQ(moved.gardenId, *piano.id);
  // The id stays, so the caller can update the flower in its new garden instead of adding a second
  // one.
  EXPECT_EQ(moved.id, flower.id);
}

TEST_F(FlowerEditPageTest, AnEditedFlowerWhoseGardenIsNotOfferedKeepsItsGarden) {
  const Garden writing = plant("Writing");
  const Garden piano = plant("Piano");
  Flower flower = flowerIn(writing, "Outline", localTime(2025, 3, 12), 3);
  // Gives the flower a finished pomodoro, which the page does not show as a field and must carry
  // through unchanged.
  repository().recordSession(clock().now(), 25, flower.id, writing.id, clock().now() - minutes(25));
  // Read again because the copy in hand dates from before the session and would still say 0.
  flower = repository().getFlowers(*writing.id).front();

  // Only Piano is offered while the flower belongs to Writing. Falling back to the first entry
  // would move it silently on save.
  FlowerEditPage& page = open({piano}, flower);
  ASSERT_NE(page.gardenDropDown(), nullptr);
  EXPECT_EQ(page.gardenDropDown()->selectedId(), "") << "nothing shown as chosen";
  page.titleField().set_text("Outline, part two");
  const Flower saved = save(page);
  EXPECT_EQ(saved.gardenId, *writing.id);
  EXPECT_EQ(saved.id, flower.id);
  // From here on the checks cover what the user did not edit: progress, completion, creation time
  // and estimate.
  EXPECT_EQ(saved.completedPomodoros, 1);
  EXPECT_EQ(saved.isCompleted, false);
  EXPECT_EQ(saved.createdAt, flower.createdAt);
  EXPECT_EQ(saved.estimatedPomodoros, 3);
}

TEST_F(FlowerEditPageTest, TheDropDownShowsTheGardensIconAndTheDefaultAsMyGarden) {
  // Done before Piano is added, so the default garden is the first in the list and the one the
  // page selects.
  repository().flowerDefaultsIfEmpty();
  plant("Piano", "piano", 0xFFEB5757);
  const auto all = repository().getAllGardens();
  for (AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    testing::ScopedLanguage scoped(language);
    FlowerEditPage& page = open(all);
    ASSERT_NE(page.gardenDropDown(), nullptr);
    auto* icon = findDescendant<IconView>(*page.gardenDropDown());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->icon(), AppIcons::yard);
    auto* name = findDescendant<Gtk::Label>(*page.gardenDropDown());
    ASSERT_NE(name, nullptr);
    // The default garden's name is translated, so the drop-down must not show one fixed text in
    // both languages.
    EXPECT_EQ(name->get_text(), language == AppLanguage::chinese ? "万花园" : "My Garden");
    EXPECT_EQ(testing::accessibleName(*page.gardenDropDown()),
              language == AppLanguage::chinese ? "花园" : "Garden");
    navigator_.pop();
  }
}

TEST_F(FlowerEditPageTest, TheTextsFollowTheLanguage) {
  const Garden garden = plant("Writing");
  FlowerEditPage& page = open({garden}, flowerIn(garden, "Draft", localTime(2025, 3, 13)));
  // The page was opened in English and is not opened again, so each text below must have changed
  // in place.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(page.titleBar().title().get_text(), "编辑花朵");
  EXPECT_EQ(page.saveButton().get_label(), "保存");
  EXPECT_EQ(page.titleField().get_placeholder_text(), "例如：写项目提案");
  EXPECT_EQ(page.dateLabel().get_text(), "明天");
  ASSERT_NE(page.gardenDropDown(), nullptr);
  EXPECT_EQ(testing::accessibleName(*page.gardenDropDown()), "花园");
  EXPECT_NE(findDescendant<Gtk::Label>(page, [](Gtk::Label& l) { return l.get_text() == "预计番茄数"; }),
            nullptr);
  EXPECT_NE(findDescendant<Gtk::Label>(page,
                                       [](Gtk::Label& l) {
                                         return l.get_text() ==
                                                "一朵花最多容纳 7 个番茄。更大的任务请拆分成多朵花。";
                                       }),
            nullptr);
  // The sheet is built after the switch. Its rows join title and detail into one accessible name;
  // Tomorrow is 13 March, as today is the 12th.
  page.pickDate();
  auto* sheet = findDescendant<FlowerDateSheet>(*OverlayHost::of(page).topModal());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(testing::accessibleName(sheet->row(FlowerDateChoice::tomorrow)), "明天, 2025/3/13");
  EXPECT_EQ(testing::accessibleName(sheet->row(FlowerDateChoice::custom)), "自定义..., 使用日历挑选日期");
}

TEST_F(FlowerEditPageTest, LongGardenNamesAndTitlesDoNotWidenThePage) {
  // Wide letters, emoji and Chinese together, far longer than the page, so a label that asks for
  // its full width would stand out.
  const std::string longName = std::string(210, 'W') + " 🌻🐝 长长的花园名字" + std::string(40, 'x');
  const Garden shortGarden = plant("Writing");
  const Garden longGarden = plant(longName);
  auto naturalWidth = [&](const Garden& garden, const std::string& title) {
    FlowerEditPage& page = open({garden, shortGarden}, flowerIn(garden, title, localTime(2025, 3, 12)));
    testing::pump();
    int minimum = 0;
    int natural = 0;
    // The natural width is what the page would like to have, whatever the window gives it, so a
    // long text shows up here even if it is cut off on screen.
    page.get_preferred_width(minimum, natural);
    navigator_.pop();
    return natural;
  };
  const int plain = naturalWidth(shortGarden, "Draft");
  // Equal and not merely close: the width must not depend on the name or the title at all.
  EXPECT_EQ(naturalWidth(longGarden, std::string(220, 'T') + " 📚 很长的任务标题"), plain);
  EXPECT_LE(plain, 560);
}

TEST_F(FlowerEditPageTest, TheEstimateFieldEndsWhereTheFieldsAboveItEnd) {
  const Garden garden = plant("Writing");
  FlowerEditPage& page = open({garden});
  // The edges below come from allocations, which exist only after a layout.
  testing::pump();
  auto rightEdge = [&](Gtk::Widget& widget) {
    int x = 0;
    int y = 0;
    // Maps the right end of the widget into the page's coordinates, since the fields may sit in
    // different containers and their own x positions could not be compared.
    widget.translate_coordinates(page, widget.get_allocated_width(), 0, x, y);
    return x;
  };
  EXPECT_EQ(rightEdge(page.estimateDropDown()), rightEdge(page.dateRow()));
  EXPECT_EQ(rightEdge(page.titleField()), rightEdge(page.dateRow()));
}

TEST_F(FlowerEditPageTest, TabReachesEveryControl) {
  const Garden writing = plant("Writing");
  const Garden piano = plant("Piano");
  // Two gardens, so that the garden drop-down is there and is part of the Tab order being checked.
  FlowerEditPage& page = open({writing, piano});
  EXPECT_EQ(testing::missedByTab(window_, page), "");
}

}  // namespace
}  // namespace melliwax
