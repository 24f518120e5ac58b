/*
 * Checks that formatDuration writes minutes as hours and minutes in both languages.
 */
#include "utils/duration_format.h"

#include <gtest/gtest.h>

namespace melliwax {
namespace {

TEST(DurationFormatTest, MinutesAndHours) {
  // A part that is zero is left out, so 120 gives "2 hr", but 0 itself gives "0 min". Negative
  // input counts as 0, and hours don't roll over into days: 1501 = 25 * 60 + 1.
  const struct {
    AppLanguage language;
    int minutes;
    const char* expected;
  } cases[]{
      {AppLanguage::english, 0, "0 min"},       {AppLanguage::english, 45, "45 min"},
      {AppLanguage::english, 59, "59 min"},     {AppLanguage::english, 60, "1 hr"},
      {AppLanguage::english, 61, "1 hr 1 min"}, {AppLanguage::english, 90, "1 hr 30 min"},
      {AppLanguage::english, 120, "2 hr"},      {AppLanguage::english, 1501, "25 hr 1 min"},
      {AppLanguage::english, -5, "0 min"},      {AppLanguage::chinese, 90, "1 小时 30 分钟"},
      {AppLanguage::chinese, 45, "45 分钟"},    {AppLanguage::chinese, 120, "2 小时"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.language, c.minutes), c.expected) << c.minutes;
}

}  // namespace
}  // namespace melliwax
