/*
 * Checks how timer settings are kept as text rows in the timer_settings table and read back
 * through typed accessors. Each test gets its own temporary database with a store on top of it.
 * Values go in through saveAll or ensureDefaults and come out as the raw map from load or as the
 * typed view from read. The revision counter links the tests: it moves one step per call that
 * wrote something, and stays put when a save fails or no default was missing.
 */
#include "services/timer_settings_store.h"

#include <gtest/gtest.h>

#include "models/record_values.h"
#include "temp_database.h"

namespace melliwax {
namespace {

using testing::TempAppDatabase;
using testing::TempDir;
using Settings = std::map<std::string, std::string>;

class TimerSettingsStoreTest : public ::testing::Test {
 protected:
  // The order of these three members matters: each is built from the one before it, and C++
  // destroys them in reverse, so the store goes before its database and the database before its
  // directory.
  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  TimerSettingsStore store_{database_.database};
};

TEST_F(TimerSettingsStoreTest, EnsureDefaultsFillsAnEmptyTableWithTheSevenDefaults) {
  store_.ensureDefaults();
  EXPECT_EQ(store_.load(), (Settings{{"work_minutes", "25"},
                                     {"short_break_minutes", "5"},
                                     {"long_break_minutes", "15"},
                                     {"long_break_after", "4"},
                                     {"theme_mode", "system"},
                                     {"locale", "system"},
                                     {"auto_break", "0"}}));
  EXPECT_EQ(store_.revision().value(), 1);
  // Nothing missing: nothing written and no revision step.
  store_.ensureDefaults();
  EXPECT_EQ(store_.revision().value(), 1);
}

TEST_F(TimerSettingsStoreTest, EnsureDefaultsNeverOverwritesAStoredValue) {
  // Two of these keys are also defaults, one of them with a value that is no number, and
  // daily_goal is not a default. ensureDefaults therefore adds the five missing defaults to three
  // stored rows, which gives the eight checked below. Presence of the key decides, not whether the
  // value is usable.
  store_.saveAll({{"theme_mode", "dark"}, {"work_minutes", "not a number"}, {"daily_goal", "6"}});
  store_.ensureDefaults();
  const auto settings = store_.load();
  EXPECT_EQ(settings.at("theme_mode"), "dark");
  EXPECT_EQ(settings.at("work_minutes"), "not a number");
  EXPECT_EQ(settings.at("daily_goal"), "6");
  EXPECT_EQ(settings.size(), 8u);
  EXPECT_EQ(store_.revision().value(), 2);
}

TEST_F(TimerSettingsStoreTest, SavingAKeyAgainLeavesOneRowWhoseIdIsTheKey) {
  int told = 0;
  store_.revision().signalChanged().connect([&](int) { ++told; });
  store_.saveAll({{"locale", "en"}});
  // The same key twice in one call: the later value wins. The end value equals the one already
  // stored, yet the signal still fires once for this call, hence two notifications in total.
  store_.saveAll({{"locale", "zh"}, {"locale", "en"}});
  const auto rows = database_.database.db().query("timer_settings");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(
      rows[0],
      (Row{{"id", std::string("locale")}, {"key", std::string("locale")}, {"value", std::string("en")}}));
  EXPECT_EQ(told, 2);
  // Settings stay on the device.
  EXPECT_FALSE(database_.database.database().nextCrudTransaction());
}

TEST_F(TimerSettingsStoreTest, AFailedSaveWritesNothingAndRaisesNoRevision) {
  // This first save brings the revision to 1 and gives the rollback something to restore. In the
  // failing call locale is listed before the refused key, so a save without a transaction could
  // leave "zh" behind.
  store_.saveAll({{"locale", "en"}});
  // A trigger stands in for a failing write in the middle of the transaction.
  database_.database.db().rawUpdate(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON timer_settings WHEN NEW.key = 'auto_break' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(store_.saveAll({{"locale", "zh"}, {"auto_break", "1"}}), DatabaseError);
  EXPECT_EQ(store_.load(), (Settings{{"locale", "en"}}));
  EXPECT_EQ(store_.revision().value(), 1);
}

TEST_F(TimerSettingsStoreTest, ReadGivesEachStoredValueAsTheTypeItHolds) {
  // The spaces around 40 are deliberate: the integer reader must accept them and still give 40.
  store_.saveAll({{"work_minutes", " 40 "},
                  {"long_break_after", "9"},
                  {"short_break_minutes", "five"},
                  {"auto_break", "1"},
                  {"daily_reminder_enabled", "true"},
                  {"active_garden_id", ""},
                  {"locale", "zh"}});
  const StoredSettings settings = store_.read();

  struct IntegerCase {
    const char* key;
    int fallback;
    int low;
    int high;
    int expected;
  };
  const IntegerCase integers[] = {
      {"work_minutes", 25, 1, 60, 40},       {"work_minutes", 25, 1, 30, 30},  // above the range: its top
      {"long_break_after", 4, 10, 12, 10},                                     // below the range: its bottom
      {"short_break_minutes", 5, 1, 15, 5},                                    // not a number: the fallback
      {"long_break_minutes", 15, 1, 30, 15},                                   // absent: the fallback
      {"long_break_minutes", 99, 1, 30, 30},  // a fallback out of range is kept within it too
  };
  for (const IntegerCase& c : integers) {
    SCOPED_TRACE(std::string(c.key) + " in " + std::to_string(c.low) + ".." + std::to_string(c.high));
    EXPECT_EQ(settings.integer(c.key, c.fallback, c.low, c.high), c.expected);
  }
  // Without a range nothing is clamped, so a negative fallback such as -3 comes back unchanged.
  EXPECT_EQ(settings.integer("work_minutes", std::int64_t{25}), 40);
  EXPECT_EQ(settings.integer("short_break_minutes", std::int64_t{-3}), -3);

  EXPECT_TRUE(settings.flag("auto_break"));
  EXPECT_FALSE(settings.flag("daily_reminder_enabled"));  // only "1" is on
  EXPECT_FALSE(settings.flag("onboarding_completed"));

  EXPECT_EQ(settings.text("locale"), "zh");
  EXPECT_EQ(settings.text("active_garden_id"), std::nullopt);  // empty reads as absent
  EXPECT_EQ(settings.text("theme_mode"), std::nullopt);
}

TEST_F(TimerSettingsStoreTest, ARowWithoutATextValueMakesLoadFail) {
  // The row is inserted directly into the table so that its value can be null; load must then
  // throw rather than skip the row or return it as empty text.
  database_.database.db().insert("timer_settings",
                                 {{"id", std::string("x")}, {"key", std::string("x")}, {"value", nullptr}});
  EXPECT_THROW(store_.load(), RecordError);
}

}  // namespace
}  // namespace melliwax
