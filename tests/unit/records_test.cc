/*
 * Checks how database rows turn into garden, flower and focus session records and back, and how
 * records reckon in local calendar days. Rows go through fromMap, which fills in defaults or
 * throws RecordError, and toMap gives the column values to save, with times as whole milliseconds
 * since the epoch. One test sends a garden through a real temporary database, while the others
 * build rows by hand. The calendar tests switch the process to Berlin time before they build time
 * points, because their expected values depend on the 25-hour and 23-hour days there.
 */
#include <gtest/gtest.h>

#include "local_zone.h"
#include "models/flower.h"
#include "models/focus_session.h"
#include "models/garden.h"
#include "models/record_values.h"
#include "models/weekly_report.h"
#include "temp_database.h"
#include "theme/garden_icons.h"
#include "utils/local_time.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;
using testing::LocalTimeZone;

// Each column except id and name is null, so every value checked after the id comes from a default
// in fromMap.
TEST(GardenRecord, ReadsDefaultsForNullColumns) {
  const Row row{{"id", std::string("g1")},    {"user_id", nullptr},    {"name", std::string("Work")},
                {"accent_color", nullptr},    {"icon_key", nullptr},   {"icon_color", nullptr},
                {"icon_background", nullptr}, {"sessions", nullptr},   {"nectar_minutes", nullptr},
                {"flowers", nullptr},         {"created_at", nullptr}, {"is_default", nullptr},
                {"sort_order", nullptr}};
  const Garden garden = Garden::fromMap(row);
  EXPECT_EQ(garden.id, "g1");
  EXPECT_EQ(garden.userId, "");
  EXPECT_EQ(garden.accentColor, 0xFFF2C94Cu);
  EXPECT_EQ(garden.iconColor, 0xFFF2C94Cu);
  EXPECT_EQ(garden.iconBackground, 0xFFFBE6B0u);
  EXPECT_EQ(garden.icon, GardenIcons::fallback());
  EXPECT_EQ(garden.sessions + garden.nectarMinutes + garden.flowers + garden.sortOrder, 0);
  EXPECT_FALSE(garden.createdAt);
  EXPECT_FALSE(garden.isDefault);

  // The name has no default, so a null there throws. A value of the wrong type throws as well: the
  // text "3" is not parsed into the number 3.
  EXPECT_THROW(Garden::fromMap(Row{{"name", nullptr}}), RecordError);
  EXPECT_THROW(Garden::fromMap(Row{{"name", std::string("x")}, {"sessions", std::string("3")}}), RecordError);
}

TEST(GardenRecord, RoundTripsThroughTheDatabase) {
  testing::TempDatabase temp;
  Garden garden;
  garden.userId = "device-1";
  garden.name = "Study";
  // The top bit is set, so this colour does not fit a signed 32-bit integer. It has to be stored
  // as the positive 64-bit value 2148606515, not as a negative number.
  garden.accentColor = 0x80112233;
  garden.icon = GardenIcons::all()[4];
  garden.iconColor = 0xFF000000;
  garden.iconBackground = 0x00FFFFFF;
  garden.sessions = 3;
  garden.nectarMinutes = 75;
  garden.flowers = 2;
  // A whole number of milliseconds, since the column keeps nothing finer and the comparison after
  // the read would otherwise fail.
  garden.createdAt = std::chrono::system_clock::time_point(1761442200123ms);
  garden.isDefault = true;
  garden.sortOrder = 4;

  const ValueMap values = garden.toMap();
  EXPECT_FALSE(values.contains("id"));  // the insert gives it one
  // The expected list is not alphabetical, so this also checks that iterating a ValueMap yields
  // the columns in the order toMap wrote them.
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"user_id", "name", "accent_color", "icon_key", "icon_color",
                                            "icon_background", "sessions", "nectar_minutes", "flowers",
                                            "created_at", "is_default", "sort_order"}));
  EXPECT_EQ(values.at("accent_color"), SqlValue(std::int64_t{0x80112233}));
  EXPECT_EQ(values.at("icon_key"), SqlValue(std::string("code")));

  temp.db().insert("gardens", values);
  const Garden read = Garden::fromMap(temp.db().query("gardens").front());
  ASSERT_TRUE(read.id);
  // The id was made by the insert and is the one difference allowed between the record written and
  // the record read.
  Garden expected = garden;
  expected.id = read.id;
  EXPECT_EQ(read, expected);
  // The first argument of copyWith replaces the flower count, and the name shows that other fields
  // carry over.
  EXPECT_EQ(read.copyWith(5).flowers, 5);
  EXPECT_EQ(read.copyWith(5).name, "Study");
}

TEST(GardenRecord, WritesTheCurrentTimeWithoutACreationTime) {
  Garden garden;
  garden.name = "x";
  // The extra 900 microseconds must be dropped, not rounded up: 1761442200123.9 ms is written as
  // 1761442200123.
  const auto now = std::chrono::system_clock::time_point(1761442200123ms + 900us);
  EXPECT_EQ(garden.toMap(now).at("created_at"), SqlValue(std::int64_t{1761442200123}));
  garden.createdAt =
      std::chrono::system_clock::time_point(-1500us);  // before the epoch: floor, not toward zero
  // The garden's own creation time wins over the time passed in. It is -1.5 ms, which floors to
  // -2, while plain integer division would give -1.
  EXPECT_EQ(garden.toMap(now).at("created_at"), SqlValue(std::int64_t{-2}));
}

// The unknown key is not remembered by the record, so loading such a garden and saving it again
// replaces "rocket" with "yard" in the row.
TEST(GardenRecord, AnUnknownIconKeyShowsTheYardAndIsSavedAsYard) {
  const Garden garden =
      Garden::fromMap(Row{{"name", std::string("Old")}, {"icon_key", std::string("rocket")}});
  EXPECT_EQ(garden.icon, GardenIcons::fallback());
  EXPECT_EQ(garden.toMap().at("icon_key"), SqlValue(std::string("yard")));
}

TEST(GardenRecord, TheDefaultGardenAlwaysShowsItsFixedName) {
  Garden garden;
  garden.name = "万花园";
  garden.isDefault = true;
  // The stored name is Chinese, yet the English label comes back: for the default garden the flag
  // picks the language and the stored name is not used. Other gardens show the name they were
  // given.
  EXPECT_EQ(garden.displayName(false), "My Garden");
  EXPECT_EQ(garden.displayName(true), "万花园");
  garden.isDefault = false;
  garden.name = "Reading";
  EXPECT_EQ(garden.displayName(true), "Reading");
  // Only the integer 1 is true.
  for (const SqlValue& value : {SqlValue(std::int64_t{2}), SqlValue(std::string("1")), SqlValue(1.0)}) {
    // Values other than 1 read as false without throwing, which is more lenient than the sessions
    // column, where text raises RecordError.
    EXPECT_FALSE(Garden::fromMap(Row{{"name", std::string("x")}, {"is_default", value}}).isDefault);
  }
}

TEST(GardenIconTable, MapsKeysAndIcons) {
  const auto& icons = GardenIcons::all();
  EXPECT_EQ(icons.front().name, "mail_outline");
  EXPECT_EQ(icons.back().name, "extension_outlined");
  for (const auto& icon : icons) {
    // Going from icon to key and back only works if no two different icons share a key, so a
    // duplicate key added to the table fails here.
    EXPECT_EQ(GardenIcons::fromKey(GardenIcons::keyOf(icon)), icon);
    EXPECT_NE(icon.codepoint, 0u);
  }
  EXPECT_EQ(GardenIcons::keyOf(GardenIcons::fallback()), "yard");
  EXPECT_EQ(GardenIcons::fromKey("yard"), GardenIcons::fallback());
  // An icon that is not in the table is given the fallback's key, so saving it still writes a key
  // that can be read back.
  EXPECT_EQ(GardenIcons::keyOf(GardenIcon{"rocket", 0xe837}), "yard");
  EXPECT_EQ(GardenIcons::fromKey(""), GardenIcons::fallback());
}

TEST(FlowerRecord, ReadsDefaultsAndWritesItsColumnsInOrder) {
  const Flower flower = Flower::fromMap(Row{{"garden_id", std::string("g1")},
                                            {"title", std::string("Read")},
                                            {"estimated_pomodoros", nullptr},
                                            {"scheduled_date", nullptr}});
  EXPECT_EQ(flower.estimatedPomodoros, 1);
  // This column is missing from the row, not null, and a missing column takes its default in the
  // same way.
  EXPECT_EQ(flower.completedPomodoros, 0);
  EXPECT_FALSE(flower.isCompleted);
  EXPECT_FALSE(flower.scheduledDate);
  EXPECT_FALSE(flower.id);

  // The flower has no creation time of its own, so the time passed here ends up in created_at.
  const ValueMap values = flower.toMap(std::chrono::system_clock::time_point(5ms));
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"user_id", "garden_id", "title", "estimated_pomodoros",
                                            "completed_pomodoros", "is_completed", "scheduled_date",
                                            "sort_order", "created_at"}));
  // An unset date is written as an explicit null and keeps its place among the columns, whereas an
  // unset id is left out of the map.
  EXPECT_EQ(values.at("scheduled_date"), SqlValue(nullptr));
  EXPECT_EQ(values.at("created_at"), SqlValue(std::int64_t{5}));

  for (const char* required : {"garden_id", "title"}) {
    // Start from a valid row each time and blank one column, so the error can only be due to that
    // column.
    Row row{{"garden_id", std::string("g1")}, {"title", std::string("Read")}};
    row.set(required, nullptr);
    EXPECT_THROW(Flower::fromMap(row), RecordError) << required;
  }
}

TEST(FocusSessionRecord, ReadsDefaultsAndNeedsItsTimes) {
  const FocusSession session = FocusSession::fromMap(Row{{"id", std::string("s1")},
                                                         {"started_at", std::int64_t{1000}},
                                                         {"completed_at", std::int64_t{2000}},
                                                         {"duration_minutes", nullptr},
                                                         {"garden_id", nullptr}});
  EXPECT_EQ(session.durationMinutes, 25);
  EXPECT_EQ(session.completedAt, std::chrono::system_clock::time_point(2000ms));
  // A null garden_id and a missing flower_id both read as no value.
  EXPECT_FALSE(session.gardenId);
  EXPECT_FALSE(session.flowerId);
  // A session has no default for either time. Each row here leaves one of the two valid so that
  // the null one must cause the throw.
  EXPECT_THROW(FocusSession::fromMap(Row{{"started_at", nullptr}, {"completed_at", std::int64_t{2000}}}),
               RecordError);
  EXPECT_THROW(FocusSession::fromMap(Row{{"started_at", std::int64_t{1}}, {"completed_at", nullptr}}),
               RecordError);
}

TEST(LocalCalendar, IsScheduledTodayFollowsTheLocalDay) {
  // This must come before the cases, since localTime converts with whatever zone is in force when
  // it is called.
  LocalTimeZone berlin("Europe/Berlin");
  struct Case {
    const char* what;
    TimePoint now;
    std::optional<TimePoint> scheduled;
    bool expected;
  } cases[] = {
      {"not scheduled", localTime(2025, 10, 26, 12), std::nullopt, false},
      {"23:59 today", localTime(2025, 10, 26, 0, 5), localTime(2025, 10, 26, 23, 59), true},
      {"00:00 tomorrow", localTime(2025, 10, 26, 23, 59), localTime(2025, 10, 27), false},
      {"midnight today", localTime(2025, 10, 26, 23, 59), localTime(2025, 10, 26), true},
      // 26 October 2025 has 25 hours in Berlin; both ends are the same day.
      {"long day", localTime(2025, 10, 26) + 24h + 30min, localTime(2025, 10, 26), true},
      // 30 March 2025 has 23 hours: 23:30 after midnight is already the next day.
      {"short day", localTime(2025, 3, 30) + 23h + 30min, localTime(2025, 3, 30, 12), false},
  };
  for (const auto& c : cases) {
    Flower flower;
    flower.scheduledDate = c.scheduled;
    // Counting 24 hours from midnight would get both clock-change rows wrong. On 26 October,
    // midnight plus 24 h 30 min is 23:30 of the same day, while on 30 March midnight plus 23 h 30
    // min is 00:30 on the 31st.
    EXPECT_EQ(flower.isScheduledToday(c.now), c.expected) << c.what;
  }
}

TEST(LocalCalendar, WeekEndIsTheSundayMidnightAcrossDaylightSaving) {
  LocalTimeZone berlin("Europe/Berlin");
  struct Case {
    TimePoint weekStart;
    TimePoint sunday;
  } cases[] = {
      {localTime(2025, 10, 27), localTime(2025, 11, 2)},  // no change inside the week
      {localTime(2025, 10, 20), localTime(2025, 10, 26)},
      {localTime(2025, 3, 24), localTime(2025, 3, 30)},
      {localTime(2025, 3, 31), localTime(2025, 4, 6)},
  };
  for (const auto& c : cases) {
    const WeeklyReport report{c.weekStart};
    // The end of the week is the midnight at which Sunday begins, six calendar days after the
    // start, not the last moment of the week.
    EXPECT_EQ(report.weekEnd(), c.sunday);
    EXPECT_EQ(LocalTime::of(report.weekEnd()).hour, 0);
  }
  // The week of 27 October follows the 25-hour Sunday; the week of 24 March holds the 23-hour one.
  EXPECT_EQ(addLocalDays(localTime(2025, 10, 26), 1) - localTime(2025, 10, 26), 25h);
  EXPECT_EQ(startOfLocalDay(localTime(2025, 3, 30, 23, 30)), localTime(2025, 3, 30));
  // Adding a day also drops the time of day: 23:30 on 30 March becomes 00:00 on 31 March, just 23
  // hours after the previous midnight. Callers cannot use it to keep a clock time.
  EXPECT_EQ(addLocalDays(localTime(2025, 3, 30, 23, 30), 1) - localTime(2025, 3, 30), 23h);
}

}  // namespace
}  // namespace melliwax
