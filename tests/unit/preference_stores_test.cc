/*
 * Checks how the theme, locale, daily settings and onboarding stores turn rows of text in one
 * settings table into typed values, and back. The loading tests write raw text through
 * TimerSettingsStore, call load() on the store under test and compare its observable value. The
 * setter tests go the other way and read the row back. They use the settings revision, which moves
 * on with a write, to tell whether and when something was stored. The integer parser is tested
 * directly as well.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "services/daily_settings_store.h"
#include "services/locale_store.h"
#include "services/onboarding_store.h"
#include "services/theme_store.h"
#include "temp_database.h"
#include "utils/stored_integer.h"

namespace melliwax {
namespace {

using testing::TempAppDatabase;
using testing::TempDir;

class PreferenceStoresTest : public ::testing::Test {
 protected:
  // Stores `value` under `key` (nothing for none) and returns what the table then holds.
  void store(const char* key, const std::optional<std::string>& value) {
    if (value) settings_.saveAll({{key, *value}});
  }
  // Reloads the settings on each call, so it sees what was saved rather than what a preference
  // store holds in memory. An absent row gives nullopt, which keeps it distinct from a row with
  // empty text.
  std::optional<std::string> stored(const char* key) {
    const auto settings = settings_.load();
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
  }

  // The order matters: the database lives in the directory and the settings store uses the
  // database, so they are built in this order and destroyed in reverse.
  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  TimerSettingsStore settings_{database_.database};
};

TEST_F(PreferenceStoresTest, ThemeModeLoadsFromItsStoredForm) {
  const std::vector<std::pair<std::optional<std::string>, ThemeMode>> cases = {
      {std::nullopt, ThemeMode::system}, {"light", ThemeMode::light}, {"dark", ThemeMode::dark},
      {"system", ThemeMode::system},     {"Dark", ThemeMode::system}, {"", ThemeMode::system}};
  for (const auto& [text, expected] : cases) {
    // A new database for each case, so the row of an earlier case cannot stand in for an absent
    // one.
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    if (text) settings.saveAll({{"theme_mode", *text}});
    ThemeStore themes(settings);
    // Starts from a mode other than the expected one, so load() has to set the value itself. For
    // absent or unknown text the mode must go from light back to system, not just stay as it was.
    themes.mode().set(ThemeMode::light == expected ? ThemeMode::dark : ThemeMode::light);
    themes.load();
    EXPECT_EQ(themes.mode().value(), expected) << "stored " << text.value_or("(absent)");
  }
}

TEST_F(PreferenceStoresTest, SetModeShowsTheModeBeforeStoringItAndWritesEvenWhenUnchanged) {
  ThemeStore themes(settings_);
  std::vector<ThemeMode> seenAtWrite;
  // The handler runs on a write and records the mode visible at that moment. If the mode were set
  // after the write, the third entry would be dark instead of system. The repeated dark entry
  // shows that an unchanged mode is written too.
  settings_.revision().signalChanged().connect([&](int) { seenAtWrite.push_back(themes.mode().value()); });
  themes.setMode(ThemeMode::dark);
  themes.setMode(ThemeMode::dark);
  themes.setMode(ThemeMode::system);
  EXPECT_EQ(seenAtWrite, (std::vector<ThemeMode>{ThemeMode::dark, ThemeMode::dark, ThemeMode::system}));
  EXPECT_EQ(stored("theme_mode"), "system");
}

TEST_F(PreferenceStoresTest, LocaleLoadsChineseEnglishOrFollowTheSystem) {
  // In the first column nullopt means no row; in the second it means following the system. Only
  // the exact codes select a language, so zh_CN falls back to the system like any unknown text.
  const std::vector<std::pair<std::optional<std::string>, LocaleStore::Choice>> cases = {
      {std::nullopt, std::nullopt}, {"zh", AppLanguage::chinese}, {"en", AppLanguage::english},
      {"system", std::nullopt},     {"fr", std::nullopt},         {"zh_CN", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    if (text) settings.saveAll({{"locale", *text}});
    LocaleStore locales(settings);
    locales.load();
    EXPECT_EQ(locales.locale().value(), expected) << "stored " << text.value_or("(absent)");
  }
}

TEST_F(PreferenceStoresTest, SetLocaleStoresTheCodeOrSystem) {
  LocaleStore locales(settings_);
  int told = 0;
  locales.locale().signalChanged().connect([&](const LocaleStore::Choice&) { ++told; });
  // Each choice differs from the one before it, so three signals are due. Following the system is
  // stored as the text "system", not by removing the row.
  const std::vector<std::pair<LocaleStore::Choice, std::string>> cases = {
      {AppLanguage::chinese, "zh"}, {AppLanguage::english, "en"}, {std::nullopt, "system"}};
  for (const auto& [choice, text] : cases) {
    locales.setLocale(choice);
    EXPECT_EQ(locales.locale().value(), choice);
    EXPECT_EQ(stored("locale"), text);
  }
  EXPECT_EQ(told, 3);
}

// A goal is held within 1 to 12 and defaults to 3; minutes are held within 0 to 1439 and default
// to 540. Clamping applies to text that parses, so 15 becomes 12, while a number too large for the
// parser counts as unreadable and gives 3. Integers may have spaces around them, but the flag is
// on for exactly "1", so "1 " is off.
TEST_F(PreferenceStoresTest, DailySettingsParseClampAndDefault) {
  struct Case {
    std::optional<std::string> goal, enabled, minutes;
    int expectedGoal;
    bool expectedEnabled;
    int expectedMinutes;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, 3, false, 540},
      {"0", "1", "-5", 1, true, 0},
      {"15", "0", "2000", 12, false, 1439},
      {"abc", "true", "9:00", 3, false, 540},
      {" 7 ", "1 ", "+615", 7, false, 615},
      {"-3", "", "", 1, false, 540},
      {"99999999999999999999", std::nullopt, "1439", 3, false, 1439},
      {"12", "1", "0", 12, true, 0},
  };
  for (const auto& c : cases) {
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    // Collects just the columns that have a value; the first case saves nothing and so tests an
    // empty table.
    TimerSettingsStore::Entries entries;
    if (c.goal) entries.emplace_back("daily_goal", *c.goal);
    if (c.enabled) entries.emplace_back("daily_reminder_enabled", *c.enabled);
    if (c.minutes) entries.emplace_back("daily_reminder_minutes", *c.minutes);
    if (!entries.empty()) settings.saveAll(entries);
    DailySettingsStore daily(settings);
    daily.load();
    const std::string label =
        c.goal.value_or("-") + " / " + c.enabled.value_or("-") + " / " + c.minutes.value_or("-");
    EXPECT_EQ(daily.goal().value(), c.expectedGoal) << label;
    EXPECT_EQ(daily.reminderEnabled().value(), c.expectedEnabled) << label;
    EXPECT_EQ(daily.reminderMinutes().value(), c.expectedMinutes) << label;
  }
}

TEST_F(PreferenceStoresTest, DailySettersClampAndWriteOnlyChanges) {
  DailySettingsStore daily(settings_);
  daily.setGoal(20);
  EXPECT_EQ(daily.goal().value(), 12);
  EXPECT_EQ(stored("daily_goal"), "12");
  const int revision = settings_.revision().value();
  // The limit is applied before the comparison: 40 becomes 12, equals the current goal and is not
  // written.
  daily.setGoal(12);
  daily.setGoal(40);
  // load() is not called in this test, so false and 540 are the store's starting values and count
  // as unchanged.
  daily.setReminderEnabled(false);
  daily.setReminderMinutes(540);
  EXPECT_EQ(settings_.revision().value(), revision) << "unchanged values are not written";

  daily.setGoal(0);
  EXPECT_EQ(stored("daily_goal"), "1");
  daily.setReminderEnabled(true);
  EXPECT_EQ(stored("daily_reminder_enabled"), "1");
  daily.setReminderMinutes(-30);
  EXPECT_EQ(daily.reminderMinutes().value(), 0);
  EXPECT_EQ(stored("daily_reminder_minutes"), "0");
  daily.setReminderMinutes(5000);
  EXPECT_EQ(stored("daily_reminder_minutes"), "1439");
}

// Whitespace around the number, one sign and leading zeros are accepted, and the digits are read
// as decimal, so 007 is 7. Anything left over rejects the whole text: 12abc does not become 12.
// One past the largest long long gives nullopt rather than the nearest limit.
TEST(ParseStoredInteger, AcceptsOnlyWholeDecimalIntegers) {
  const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
      {"42", 42},
      {"-7", -7},
      {"+8", 8},
      {"  9\n", 9},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<long long>::min()},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"1.5", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parseStoredInteger(text), expected) << '"' << text << '"';
}

TEST_F(PreferenceStoresTest, OnboardingFlagIsDoneOnlyForOne) {
  // The text is compared exactly: " 1" is not done, although the integer parser would accept it.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"1", true}, {"0", false}, {"true", false}, {" 1", false}};
  for (const auto& [text, expected] : cases) {
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    if (text) settings.saveAll({{"onboarding_completed", *text}});
    OnboardingStore onboarding(settings);
    onboarding.load();
    EXPECT_EQ(onboarding.completed().value(), expected) << "stored " << text.value_or("(absent)");
  }
}

TEST_F(PreferenceStoresTest, MarkCompletedTellsListenersBeforeWritingAndOnlyOnce) {
  OnboardingStore onboarding(settings_);
  std::vector<std::optional<std::string>> storedWhenTold;
  // Reads the table from inside the signal. The single nullopt expected below proves two things:
  // the listener was told before the row existed, and the second markCompleted() told nobody.
  onboarding.completed().signalChanged().connect(
      [&](const bool&) { storedWhenTold.push_back(stored("onboarding_completed")); });
  onboarding.markCompleted();
  // Taken after the first call, so an equal revision at the end means the second call wrote
  // nothing.
  const int revision = settings_.revision().value();
  onboarding.markCompleted();
  EXPECT_EQ(storedWhenTold, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(stored("onboarding_completed"), "1");
  EXPECT_EQ(settings_.revision().value(), revision);
}

}  // namespace
}  // namespace melliwax
