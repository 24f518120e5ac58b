// The storage page on real widgets over a temporary encrypted database, with a fake clock for
// the day rollover and a time zone with daylight-saving changes.
#include "pages/storage_page.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/storage_texts.h"
#include "scoped_language.h"
#include "theme/theme_state.h"
#include "ui_events.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;
using testing::ScopedLanguage;

// What the page passed on when it asked for a new credit: the lists reduced to their sizes, and
// the ids the harvest is credited to at that moment.
struct AssignRequest {
  std::size_t flowers;
  std::size_t gardens;
  std::optional<std::string> flowerId;
  std::optional<std::string> gardenId;
};

// Tests set the clock and usually store sessions first, then call openPage. The helpers that read
// labels and cells go through page_, so they may be used only after that call.
class StoragePageTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the Berlin zone is already set when localTime
  // turns the date into a time point. Every test starts on Wednesday 12 March 2025 at 15:30 unless
  // it sets another time.
  StoragePageTest() : zone_("Europe/Berlin") { setNow(localTime(2025, 3, 12, 15, 30)); }

  void setNow(TimePoint now) { fixture_.clock.setWallTime(now); }

  StoragePage& openPage() {
    // The host was built on a reference to the page, so it has to go first when a page is
    // replaced.
    host_.reset();
    page_.reset();
    page_ = std::make_unique<StoragePage>(
        StoragePageServices{fixture_.stats, fixture_.repository, fixture_.clock, fixture_.clock,
                            [this](Gtk::Widget&, std::vector<Flower> flowers, std::vector<Garden> gardens,
                                   std::optional<std::string> flowerId, std::optional<std::string> gardenId,
                                   std::function<void(std::optional<HarvestAssignment>)> done) {
                              requests_.push_back({flowers.size(), gardens.size(), flowerId, gardenId});
                              // The answer is given at once, inside the click, so a test can check
                              // the result on the next line. An empty answer_ stands for a
                              // dismissed dialog.
                              done(answer_);
                            },
                            [this](Gtk::Widget&) { ++reportsOpened_; }});
    host_ = std::make_unique<OverlayHost>(*page_);
    testing::showInWindow(window_, *host_, 640, 900);
    return *page_;
  }

  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    return fixture_.repository.insertGarden(garden);
  }

  Flower flower(const Garden& garden, const std::string& title) {
    Flower flower;
    flower.gardenId = *garden.id;
    flower.title = title;
    return fixture_.repository.insertFlower(flower);
  }

  // The start time is derived by taking the minutes off the completion time. Mind the order of the
  // ids: the garden comes first here, but recordSession takes the flower first. Both are optional
  // strings, so a swap would still compile.
  void harvest(TimePoint completedAt, std::int64_t minutes = 25,
               const std::optional<std::string>& gardenId = std::nullopt,
               const std::optional<std::string>& flowerId = std::nullopt) {
    fixture_.repository.recordSession(completedAt, minutes, flowerId, gardenId,
                                      completedAt - std::chrono::minutes(minutes));
  }

  // Keeps the page's own order, which is newest harvest first, so expected lists run backwards
  // from the order in which tests store sessions.
  std::vector<std::string> timeLabels() {
    std::vector<std::string> labels;
    for (auto* entry : page_->harvestEntries()) labels.push_back(entry->timeLabel().get_text());
    return labels;
  }

  std::vector<std::string> creditLines() {
    std::vector<std::string> lines;
    for (auto* entry : page_->harvestEntries()) lines.push_back(entry->creditLine());
    return lines;
  }

  // Cell 0 is Monday and cell 6 Sunday, and the chart's day indexes run the same way.
  std::vector<std::string> dayNumbers() {
    std::vector<std::string> days;
    for (int i = 0; i < 7; ++i) days.push_back(page_->dayCell(i).dayLabel().get_text());
    return days;
  }

  std::vector<bool> enabledDays() {
    std::vector<bool> enabled;
    for (int i = 0; i < 7; ++i) enabled.push_back(page_->dayCell(i).get_sensitive());
    return enabled;
  }

  // Declared first so that the zone is in force before the fixture and the page are built, and is
  // given up only after they are gone.
  testing::LocalTimeZone zone_;
  testing::GardenFixture fixture_;
  std::vector<AssignRequest> requests_;
  std::optional<HarvestAssignment> answer_;
  int reportsOpened_ = 0;
  Gtk::Window window_;
  // Members are destroyed in reverse order, so the host goes before the page, and both go before
  // the window, the clock and the repository they use.
  std::unique_ptr<StoragePage> page_;
  std::unique_ptr<OverlayHost> host_;
};

TEST_F(StoragePageTest, ADayWithoutSessionsShowsZerosAndTheEmptyTexts) {
  StoragePage& page = openPage();
  ASSERT_FALSE(page.loading());
  EXPECT_EQ(page.focusCard().label().get_text(), "TODAY'S FOCUS");
  EXPECT_EQ(page.focusCard().duration().get_text(), "0 min");
  EXPECT_EQ(page.flowersLabel().get_text(), "TODAY'S FLOWERS");
  EXPECT_EQ(page.flowersCount().get_text(), "0");
  for (const StorageStatItem* item :
       {&page.totalHoneyItem(), &page.gardensVisitedItem(), &page.spilledNectarItem()})
    EXPECT_EQ(item->value().get_text(), "0");
  EXPECT_EQ(page.totalHoneyItem().unit().get_text(), "drops");
  EXPECT_EQ(page.gardensVisitedItem().unit().get_text(), "locations");
  EXPECT_EQ(page.spilledNectarItem().caption().get_text(), "Spilled Nectar");
  EXPECT_EQ(page.peakCard().headline().get_text(), "No focus yet");
  EXPECT_EQ(page.peakCard().subline().get_text(), "Complete a session to see your peak hour");
  EXPECT_TRUE(page.harvestEmptyText().get_visible());
  EXPECT_EQ(page.harvestEmptyText().get_text(), "No harvests yet. Complete a focus session!");
  EXPECT_TRUE(page.harvestEntries().empty());
  EXPECT_EQ(page.weekTotal().get_text(), "0 min");
  for (int day = 0; day < 7; ++day) {
    // A week with no minutes at all gives every bar a height of 2 rather than 0, so the chart
    // still shows seven stubs.
    EXPECT_EQ(StorageWeeklyBarChart::barHeights(page.chart().minutes())[day], 2.0);
    EXPECT_EQ(page.chart().barColor(day), activeColorScheme().outlineVariant) << day;
  }
}

// Wednesday has 25 + 30 + 45 = 100 minutes in three sessions, over two distinct gardens and with
// one flower credited. The aborted session counts as spilled nectar and adds nothing to the honey
// or the minutes.
TEST_F(StoragePageTest, FiguresOfTheSelectedDayAndItsWeek) {
  const Garden writing = plant("Writing");
  const Garden reading = plant("Reading");
  const Flower chapter = flower(writing, "Chapter 2");
  harvest(localTime(2025, 3, 12, 9, 10), 25, writing.id, chapter.id);
  harvest(localTime(2025, 3, 12, 9, 40), 30, reading.id);
  harvest(localTime(2025, 3, 12, 14, 5), 45, writing.id);
  harvest(localTime(2025, 3, 10, 20, 0), 50, writing.id);
  harvest(localTime(2025, 3, 9, 20, 0), 60, writing.id);  // the Sunday before: another week
  fixture_.repository.recordAbortedSession(std::nullopt, writing.id, localTime(2025, 3, 12, 11, 0));

  StoragePage& page = openPage();
  EXPECT_EQ(page.focusCard().duration().get_text(), "1 hr 40 min");
  EXPECT_EQ(page.flowersCount().get_text(), "1");
  EXPECT_EQ(page.totalHoneyItem().value().get_text(), "3");
  EXPECT_EQ(page.gardensVisitedItem().value().get_text(), "2");
  EXPECT_EQ(page.spilledNectarItem().value().get_text(), "1");
  // Sessions count towards the hour in which they were completed: 9:10 and 9:40 both fall in the
  // hour from 9, which has 55 minutes against 45 in the hour from 14. The first of them began at
  // 8:45, so grouping by start would give another answer.
  EXPECT_EQ(page.peakCard().headline().get_text(), "Morning");
  EXPECT_EQ(page.peakCard().subline().get_text(), "9:00 AM - 10:00 AM");
  EXPECT_FALSE(page.harvestEmptyText().get_visible());
  EXPECT_EQ(timeLabels(), (std::vector<std::string>{"Today, 2:05 PM", "Today, 9:40 AM", "Today, 9:10 AM"}));
  EXPECT_EQ(creditLines(), (std::vector<std::string>{"Writing", "Reading", "Writing  ·  Chapter 2"}));
  const auto entries = page.harvestEntries();
  // Only the oldest entry, at the bottom of the list, is marked as the last one.
  EXPECT_FALSE(entries.front()->last());
  EXPECT_TRUE(entries.back()->last());
  // Monday's 50 and Wednesday's 100 make the week's 150 minutes, shown as 2 hr 30 min. The 60
  // minutes of Sunday the 9th stay out because weeks begin on Monday.
  EXPECT_EQ(page.chart().minutes(), (std::array<std::int64_t, 7>{50, 0, 100, 0, 0, 0, 0}));
  EXPECT_EQ(page.chart().markedDay(), 2);
  EXPECT_EQ(page.weekTotal().get_text(), "2 hr 30 min");
}

TEST_F(StoragePageTest, HarvestsAreLabelledByGardenWithTheDefaultGardenAlwaysMyGarden) {
  fixture_.repository.flowerDefaultsIfEmpty();
  const auto gardens = fixture_.repository.getAllGardens();
  ASSERT_EQ(gardens.size(), 1u);
  const std::string defaultId = *gardens.front().id;
  // Written straight into the table before the page opens, so the page loads a default garden
  // whose stored name is no longer the usual one.
  fixture_.database.db().update("gardens", {{"name", "Renamed by sync"}}, "id = ?", {defaultId});
  harvest(localTime(2025, 3, 12, 8, 0), 25, defaultId);
  harvest(localTime(2025, 3, 12, 9, 0), 25, std::nullopt);
  harvest(localTime(2025, 3, 12, 10, 0), 25, std::string("a-garden-that-was-deleted"));

  openPage();
  // Newest first: the unknown garden id at 10:00 and the missing one at 9:00 both fall back to the
  // generic text, while the default garden at 8:00 shows its translated name and ignores the
  // stored one.
  EXPECT_EQ(creditLines(), (std::vector<std::string>{"Focus Session", "Focus Session", "My Garden"}));
  ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(creditLines(), (std::vector<std::string>{"专注会话", "专注会话", "万花园"}));
}

// The periods change at 5, 12, 18 and 22, and the table holds the hour on either side of each
// change. Hours 0 and 12 are both written as 12, and the range for 23 ends at 12:00 AM.
TEST(StorageTexts, HourRangesAndDayPeriods) {
  struct Case {
    int hour;
    const char* period;
    const char* range;
    const char* chinesePeriod;
    const char* chineseRange;
  };
  const Case cases[] = {
      {0, "Night", "12:00 AM - 1:00 AM", "夜间", "12:00 上午 - 1:00 上午"},
      {4, "Night", "4:00 AM - 5:00 AM", "夜间", "4:00 上午 - 5:00 上午"},
      {5, "Morning", "5:00 AM - 6:00 AM", "上午", "5:00 上午 - 6:00 上午"},
      {9, "Morning", "9:00 AM - 10:00 AM", "上午", "9:00 上午 - 10:00 上午"},
      {11, "Morning", "11:00 AM - 12:00 PM", "上午", "11:00 上午 - 12:00 下午"},
      {12, "Afternoon", "12:00 PM - 1:00 PM", "下午", "12:00 下午 - 1:00 下午"},
      {17, "Afternoon", "5:00 PM - 6:00 PM", "下午", "5:00 下午 - 6:00 下午"},
      {18, "Evening", "6:00 PM - 7:00 PM", "晚上", "6:00 下午 - 7:00 下午"},
      {21, "Evening", "9:00 PM - 10:00 PM", "晚上", "9:00 下午 - 10:00 下午"},
      {22, "Night", "10:00 PM - 11:00 PM", "夜间", "10:00 下午 - 11:00 下午"},
      {23, "Night", "11:00 PM - 12:00 AM", "夜间", "11:00 下午 - 12:00 上午"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    EXPECT_EQ(storageDayPeriod(c.hour), c.period);
    EXPECT_EQ(storageHourRange(c.hour), c.range);
    // Made after the English checks and dropped at the end of the iteration, so the next case
    // starts in English again.
    ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(storageDayPeriod(c.hour), c.chinesePeriod);
    EXPECT_EQ(storageHourRange(c.hour), c.chineseRange);
  }
}

TEST_F(StoragePageTest, ThePeakCardShowsTheBusiestHour) {
  harvest(localTime(2025, 3, 12, 23, 10));
  harvest(localTime(2025, 3, 12, 23, 50));
  harvest(localTime(2025, 3, 12, 7, 0));
  // The fixture's usual time is 15:30, before the two late sessions, so the clock is moved past
  // them before the page opens.
  setNow(localTime(2025, 3, 12, 23, 55));
  StoragePage& page = openPage();
  // Two sessions fall in the hour from 23 and one in the hour from 7, so the late hour wins and
  // its range ends at midnight.
  EXPECT_EQ(page.peakCard().headline().get_text(), "Night");
  EXPECT_EQ(page.peakCard().subline().get_text(), "11:00 PM - 12:00 AM");
}

// Harvest times count calendar days, not 24-hour periods: a spring-forward day has 23 hours and
// a fall-back day 25.
TEST_F(StoragePageTest, HarvestTimeLabelsCountCalendarDaysAcrossDaylightSavingChanges) {
  struct Case {
    TimePoint now;
    TimePoint completedAt;
    const char* english;
    const char* chinese;
  };
  // On 30 March 2025 Berlin skips an hour, so only 23 h 40 min pass from 23:50 on the 29th to
  // 00:30 on the 31st. On 26 October an hour repeats, so 24 h 54 min pass from 00:05 to 23:59 of
  // the same day. Dividing elapsed time by 24 hours would therefore get both wrong. Dates older
  // than yesterday carry no year, even for the previous one.
  const Case cases[] = {
      {localTime(2025, 3, 31, 0, 30), localTime(2025, 3, 30, 23, 0), "Yesterday, 11:00 PM",
       "昨天 11:00 下午"},
      {localTime(2025, 3, 31, 0, 30), localTime(2025, 3, 30, 1, 30), "Yesterday, 1:30 AM", "昨天 1:30 上午"},
      // Under 24 hours earlier, yet two calendar days back.
      {localTime(2025, 3, 31, 0, 30), localTime(2025, 3, 29, 23, 50), "3/29, 11:50 PM", "3/29, 11:50 下午"},
      // Over 24 hours earlier (the day had 25), yet the previous calendar day.
      {localTime(2025, 10, 27, 0, 10), localTime(2025, 10, 26, 0, 5), "Yesterday, 12:05 AM",
       "昨天 12:05 上午"},
      {localTime(2025, 10, 26, 23, 59), localTime(2025, 10, 26, 0, 5), "Today, 12:05 AM", "今天 12:05 上午"},
      {localTime(2025, 3, 12, 12, 45), localTime(2025, 3, 12, 12, 30), "Today, 12:30 PM", "今天 12:30 下午"},
      {localTime(2025, 3, 12, 12, 45), localTime(2025, 3, 5, 21, 41), "3/5, 9:41 PM", "3/5, 9:41 下午"},
      {localTime(2025, 3, 12, 12, 45), localTime(2024, 12, 31, 9, 5), "12/31, 9:05 AM", "12/31, 9:05 上午"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(storageHarvestTime(c.completedAt, c.now), c.english);
    ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(storageHarvestTime(c.completedAt, c.now), c.chinese);
  }

  // On the page, the day of the harvest is selected and the label is taken against now.
  harvest(localTime(2025, 10, 26, 0, 5));
  setNow(localTime(2025, 10, 27, 0, 10));
  StoragePage& page = openPage();
  // The argument is a number of days, not weeks. 27 October is a Monday, so the day before it
  // belongs to the previous week.
  page.shiftWeek(-7);
  // A date without a time means local midnight, which is also the form in which today and
  // selectedDay are compared throughout these tests.
  page.selectDate(localTime(2025, 10, 26));
  // The label is worded against the current time and not the selected day, so it reads "Yesterday"
  // although the 26th itself is selected.
  EXPECT_EQ(timeLabels(), (std::vector<std::string>{"Yesterday, 12:05 AM"}));
  EXPECT_EQ(page.focusCard().label().get_text(), "10/26 FOCUS");
}

// The largest day gets 120 and the others their share, such as 10 / 40 * 120 = 30. There is no
// minimum height: 1 of 600 minutes gives 0.2, and an empty day gives 0 as soon as another day has
// minutes. The all-zero week has no largest day to divide by and gets 2 for every bar.
TEST(StorageWeeklyBarChartHeights, BarsAreInProportionToTheLargestDay) {
  struct Case {
    std::array<std::int64_t, 7> minutes;
    std::array<double, 7> heights;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2}},
      {{0, 0, 30, 0, 0, 0, 0}, {0, 0, 120, 0, 0, 0, 0}},
      {{10, 20, 40, 0, 0, 0, 0}, {30, 60, 120, 0, 0, 0, 0}},
      {{25, 25, 25, 25, 25, 25, 25}, {120, 120, 120, 120, 120, 120, 120}},
      {{1, 0, 0, 0, 0, 0, 600}, {0.2, 0, 0, 0, 0, 0, 120}},
  };
  for (const Case& c : cases) {
    const auto heights = StorageWeeklyBarChart::barHeights(c.minutes);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(heights[i], c.heights[i]) << i;
  }
}

// Monday and Tuesday have sessions and Wednesday has none, so with Tuesday selected the bars 0, 1
// and 2 show the plain, marked and muted colours side by side.
TEST_F(StoragePageTest, TheMarkedDayIsDarkHoneyAndEmptyDaysAreMuted) {
  harvest(localTime(2025, 3, 10, 10, 0), 50);
  harvest(localTime(2025, 3, 11, 10, 0), 25);
  StoragePage& page = openPage();
  page.selectDate(localTime(2025, 3, 11));
  EXPECT_EQ(page.chart().markedDay(), 1);
  const std::uint32_t honey = page.chart().barColor(0);
  const std::uint32_t marked = page.chart().barColor(1);
  const std::uint32_t muted = page.chart().barColor(2);
  EXPECT_NE(honey, marked);
  EXPECT_NE(honey, muted);
  EXPECT_NE(marked, muted);
  EXPECT_EQ(muted, activeColorScheme().outlineVariant);
  // Selecting an empty day marks it; its bar stays muted.
  page.selectDate(localTime(2025, 3, 12));
  // Having no minutes takes precedence over being selected when the colour is chosen, and Tuesday
  // falls back to the plain colour once it loses the mark.
  EXPECT_EQ(page.chart().barColor(2), muted);
  EXPECT_EQ(page.chart().barColor(1), honey);
}

TEST_F(StoragePageTest, DaysAfterTodayAndTheNextWeekCannotBeChosen) {
  StoragePage& page = openPage();  // Wednesday 12 March 2025
  EXPECT_EQ(page.monthTitle().get_text(), "March 2025");
  EXPECT_EQ(dayNumbers(), (std::vector<std::string>{"10", "11", "12", "13", "14", "15", "16"}));
  // Today is Wednesday at index 2, so the cells up to and including it are enabled and the four
  // after it are not.
  EXPECT_EQ(enabledDays(), (std::vector<bool>{true, true, true, false, false, false, false}));
  EXPECT_TRUE(page.dayCell(2).selected());
  EXPECT_FALSE(page.nextWeekButton().get_sensitive());
  EXPECT_TRUE(page.previousWeekButton().get_sensitive());

  // A click on a disabled day does nothing.
  testing::Pointer pointer;
  StorageDayCell& friday = page.dayCell(4);
  // The click is aimed at the middle of the cell, which works only because openPage has shown the
  // window and the cell has a real size.
  pointer.click(friday, friday.get_allocated_width() / 2.0, friday.get_allocated_height() / 2.0);
  testing::pump();
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 12));

  page.previousWeekButton().clicked();
  // Changing the week keeps the weekday: Wednesday the 12th becomes Wednesday the 5th.
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 5));
  EXPECT_EQ(enabledDays(), std::vector<bool>(7, true));
  EXPECT_TRUE(page.nextWeekButton().get_sensitive());
  page.dayCell(4).clicked();
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 7));
  EXPECT_EQ(page.focusCard().label().get_text(), "3/7 FOCUS");
  EXPECT_EQ(page.flowersLabel().get_text(), "3/7 FLOWERS");

  // Forward from Friday the 7th lands on Friday the 14th, after today: selected though disabled.
  harvest(localTime(2025, 3, 12, 9, 0));
  page.nextWeekButton().clicked();
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 14));
  EXPECT_TRUE(page.dayCell(4).selected());
  EXPECT_FALSE(page.dayCell(4).get_sensitive());
  EXPECT_FALSE(page.nextWeekButton().get_sensitive());
  // The figures belong to the selected 14th, which has no sessions, while the chart covers the
  // whole week and still shows the 25 minutes of Wednesday the 12th.
  EXPECT_EQ(page.totalHoneyItem().value().get_text(), "0");
  EXPECT_EQ(page.chart().minutes()[2], 25);
}

TEST_F(StoragePageTest, WeekNavigationCrossesTheYearBoundary) {
  setNow(localTime(2025, 1, 2, 10, 0));  // a Thursday
  harvest(localTime(2024, 12, 31, 16, 0), 40);
  harvest(localTime(2024, 12, 24, 16, 0), 20);
  StoragePage& page = openPage();
  // The title follows the selected day, 2 January, and not the Monday of the shown week, which is
  // 30 December.
  EXPECT_EQ(page.monthTitle().get_text(), "January 2025");
  EXPECT_EQ(dayNumbers(), (std::vector<std::string>{"30", "31", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(enabledDays(), (std::vector<bool>{true, true, true, true, false, false, false}));
  EXPECT_EQ(page.chart().minutes(), (std::array<std::int64_t, 7>{0, 40, 0, 0, 0, 0, 0}));

  page.shiftWeek(-7);
  // 2 January less seven days is 26 December, so the selection and the title both move back into
  // 2024.
  EXPECT_EQ(page.selectedDay(), localTime(2024, 12, 26));
  EXPECT_EQ(page.monthTitle().get_text(), "December 2024");
  EXPECT_EQ(dayNumbers(), (std::vector<std::string>{"23", "24", "25", "26", "27", "28", "29"}));
  EXPECT_EQ(page.chart().minutes(), (std::array<std::int64_t, 7>{0, 20, 0, 0, 0, 0, 0}));

  page.dayCell(1).clicked();
  EXPECT_EQ(page.focusCard().duration().get_text(), "20 min");
  EXPECT_EQ(page.focusCard().label().get_text(), "12/24 FOCUS");

  // From 24 December two steps lead over 31 December to 7 January. The second goes beyond the
  // current week, which shiftWeek itself does not refuse; the limit lies in the button's
  // sensitivity. The whole week from the 6th is then after today, so every cell is disabled.
  page.shiftWeek(7);
  page.shiftWeek(7);
  EXPECT_EQ(page.selectedDay(), localTime(2025, 1, 7));
  EXPECT_EQ(page.monthTitle().get_text(), "January 2025");
  EXPECT_EQ(dayNumbers(), (std::vector<std::string>{"6", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(enabledDays(), std::vector<bool>(7, false));
  // The page is already open here, so these checks also show that existing labels are rewritten
  // when the language changes.
  ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(page.monthTitle().get_text(), "一月 2025");
  EXPECT_EQ(page.dayCell(6).weekdayLabel().get_text(), "日");
  EXPECT_EQ(page.focusCard().label().get_text(), "1/7 专注");
}

TEST_F(StoragePageTest, MidnightMovesTodayAndATodaySelectionAlong) {
  setNow(localTime(2025, 3, 12, 23, 59, 30));
  StoragePage& page = openPage();
  const int loads = page.loadGeneration();
  // 23:59:30 plus 29 seconds is 23:59:59, still the 12th. Three more seconds bring 00:00:02 on the
  // 13th.
  fixture_.clock.advance(29s);
  EXPECT_EQ(page.today(), localTime(2025, 3, 12));
  fixture_.clock.advance(3s);
  EXPECT_EQ(page.today(), localTime(2025, 3, 13));
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 13));
  // The move of today and of the selection together cost exactly one reload.
  EXPECT_EQ(page.loadGeneration(), loads + 1);
  EXPECT_EQ(page.focusCard().label().get_text(), "TODAY'S FOCUS");
  EXPECT_TRUE(page.dayCell(3).selected());
  EXPECT_TRUE(page.dayCell(3).get_sensitive());
  EXPECT_FALSE(page.dayCell(4).get_sensitive());

  // Another day selected stays selected; the next midnight comes round again.
  page.selectDate(localTime(2025, 3, 11));
  // Passes from 00:00:02 on the 13th to 00:00:02 on the 14th, which works only if the rollover was
  // armed again after it first fired.
  fixture_.clock.advance(24h);
  EXPECT_EQ(page.today(), localTime(2025, 3, 14));
  // The selection follows midnight only when it was on today. A day chosen by the user stays, and
  // its label keeps the date.
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 11));
  EXPECT_EQ(page.focusCard().label().get_text(), "3/11 FOCUS");
  EXPECT_TRUE(page.dayCell(4).get_sensitive());
}

TEST_F(StoragePageTest, MidnightRolloverFollowsTheShortSpringDay) {
  setNow(localTime(2025, 3, 29, 23, 0));
  StoragePage& page = openPage();
  // One hour and two seconds after 23:00 it is 00:00:02 on Sunday, and the next midnight is only
  // 23 hours after the last.
  fixture_.clock.advance(1h + 2s);  // Sunday 30 March, which has 23 hours
  EXPECT_EQ(page.today(), localTime(2025, 3, 30));
  // The clock now reads 23:59:02, although only 22 h 59 min 2 s of the day have passed. Two
  // minutes later it is Monday, where a rollover set a fixed 24 hours ahead would still be
  // waiting.
  fixture_.clock.advance(22h + 59min);
  EXPECT_EQ(page.today(), localTime(2025, 3, 30));
  fixture_.clock.advance(2min);
  EXPECT_EQ(page.today(), localTime(2025, 3, 31));
  EXPECT_EQ(page.monthTitle().get_text(), "March 2025");
  // The selection was on today at both midnights and moved along, so the page now shows the new
  // week with Monday the 31st in cell 0.
  EXPECT_TRUE(page.dayCell(0).selected());
}

TEST_F(StoragePageTest, ARepositoryChangeReloadsAndNoticesANewDay) {
  StoragePage& page = openPage();
  harvest(localTime(2025, 3, 12, 15, 0));
  // The test asks for no reload: storing a session through the repository is enough for the open
  // page to update.
  EXPECT_EQ(page.totalHoneyItem().value().get_text(), "1");
  EXPECT_EQ(page.harvestEntries().size(), 1u);

  // The machine slept through midnight: the first change after it moves the day on.
  fixture_.clock.setWallTime(localTime(2025, 3, 13, 8, 0));
  // Read after the clock has jumped, so an increase of one means that the new day and the new
  // harvest were handled in a single reload.
  const int loads = page.loadGeneration();
  harvest(localTime(2025, 3, 13, 7, 59));
  EXPECT_EQ(page.loadGeneration(), loads + 1);
  EXPECT_EQ(page.selectedDay(), localTime(2025, 3, 13));
  EXPECT_EQ(timeLabels(), (std::vector<std::string>{"Today, 7:59 AM"}));
}

TEST_F(StoragePageTest, ReCreditingAHarvestAppliesTheChosenGardenAndFlower) {
  const Garden writing = plant("Writing");
  const Garden reading = plant("Reading");
  const Flower novel = flower(reading, "Novel");
  harvest(localTime(2025, 3, 12, 9, 0), 25, writing.id);
  StoragePage& page = openPage();
  ASSERT_EQ(page.harvestEntries().size(), 1u);

  // Dismissed: nothing changes.
  page.harvestEntries().front()->clicked();
  ASSERT_EQ(requests_.size(), 1u);
  // The request carries the harvest's present credit, so the dialog can start from it, together
  // with all the gardens and flowers and not just the credited ones.
  EXPECT_EQ(requests_[0].gardenId, writing.id);
  EXPECT_EQ(requests_[0].flowerId, std::nullopt);
  EXPECT_EQ(requests_[0].gardens, 2u);
  EXPECT_EQ(requests_[0].flowers, 1u);
  EXPECT_EQ(creditLines(), std::vector<std::string>{"Writing"});
  EXPECT_EQ(fixture_.intColumn("gardens", *writing.id, "sessions"), 1);

  // The garden is given as a plain id and the flower as an optional one, so a harvest can be
  // credited to a garden alone.
  answer_ = HarvestAssignment{*reading.id, novel.id};
  // The entries are fetched again for each click, so no pointer is kept across a change that may
  // rebuild the list.
  page.harvestEntries().front()->clicked();
  EXPECT_EQ(creditLines(), std::vector<std::string>{"Reading  ·  Novel"});
  // Re-crediting moves the stored counters along with the harvest: one session leaves the first
  // garden and arrives at the second, and the flower gains one. Without the decrement the harvest
  // would count twice.
  EXPECT_EQ(fixture_.intColumn("gardens", *writing.id, "sessions"), 0);
  EXPECT_EQ(fixture_.intColumn("gardens", *reading.id, "sessions"), 1);
  EXPECT_EQ(fixture_.intColumn("flowers", *novel.id, "completed_pomodoros"), 1);

  page.harvestEntries().front()->clicked();
  // The third click must report the new credit, which shows that the entry was updated with the
  // stored data and not just in its text.
  EXPECT_EQ(requests_.back().gardenId, reading.id);
  EXPECT_EQ(requests_.back().flowerId, novel.id);
}

TEST_F(StoragePageTest, TheReportEntryOpensTheWeeklyReport) {
  StoragePage& page = openPage();
  EXPECT_EQ(testing::accessibleName(page.weeklyReportEntry()), "Weekly report");
  // The page does not open the report itself but calls the function it was given, so the counter
  // is all there is to check.
  page.weeklyReportEntry().clicked();
  EXPECT_EQ(reportsOpened_, 1);
}

TEST_F(StoragePageTest, LongGardenAndFlowerNamesDoNotWidenThePage) {
  harvest(localTime(2025, 3, 12, 9, 0));
  StoragePage& page = openPage();
  int minimum = 0;
  int natural = 0;
  page.get_preferred_width(minimum, natural);
  // The baseline is taken with one harvest already listed, so the later comparison measures the
  // long names and not the change from the empty text to a list.
  const int before = natural;

  std::string name;
  for (int i = 0; i < 40; ++i) name += "蜂蜜🐝Honey ";
  const Garden garden = plant(name);
  const Flower longFlower = flower(garden, name);
  harvest(localTime(2025, 3, 12, 10, 0), 25, garden.id, longFlower.id);
  // Size requests are recalculated from the main loop, so pending events have to run before the
  // width is read again.
  testing::pump();
  page.get_preferred_width(minimum, natural);
  EXPECT_EQ(natural, before);
  // Six bytes are the first two characters, at three bytes each in UTF-8, so the cut does not fall
  // inside one. The credit line still begins with the real name.
  EXPECT_EQ(page.harvestEntries().front()->creditLine().substr(0, 6), name.substr(0, 6));
}

// The chart repaints on a change of theme; a chart that is gone must not be reached.
TEST_F(StoragePageTest, AThemeChangeAfterThePageIsGoneReachesNoChart) {
  // The signal is shared by the whole process and may have other listeners, so the test compares
  // counts from before and after instead of expecting zero.
  const std::size_t listeners = signalThemeChanged().size();
  openPage();
  EXPECT_GT(signalThemeChanged().size(), listeners);
  host_.reset();
  page_.reset();
  EXPECT_EQ(signalThemeChanged().size(), listeners);
  const bool dark = isDark();
  // Both changes emit the signal after the page is gone, so a leftover connection would be called
  // here. The second one also restores the theme for the tests that follow.
  setIsDark(!dark);
  setIsDark(dark);
}

TEST_F(StoragePageTest, TheLanguageChangesEveryText) {
  harvest(localTime(2025, 3, 12, 9, 0), 90);
  StoragePage& page = openPage();
  // Switched only after the page has been built in English, so every text below must come from the
  // page updating itself. The 90 minutes bring both the hour and the minute unit into the check.
  ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(page.monthTitle().get_text(), "三月 2025");
  EXPECT_EQ(page.dayCell(0).weekdayLabel().get_text(), "一");
  EXPECT_EQ(page.focusCard().label().get_text(), "今日专注");
  EXPECT_EQ(page.focusCard().duration().get_text(), "1 小时 30 分钟");
  EXPECT_EQ(page.flowersLabel().get_text(), "今日花朵");
  EXPECT_EQ(page.totalHoneyItem().caption().get_text(), "蜂蜜总数");
  EXPECT_EQ(page.gardensVisitedItem().unit().get_text(), "处");
  EXPECT_EQ(page.peakCard().headline().get_text(), "上午");
  EXPECT_EQ(timeLabels(), std::vector<std::string>{"今天 9:00 上午"});
  EXPECT_EQ(page.weekTotal().get_text(), "1 小时 30 分钟");
  EXPECT_EQ(testing::accessibleName(page.nextWeekButton()), "下一周");
}

}  // namespace
}  // namespace melliwax
