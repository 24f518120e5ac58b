/*
 * Checks how the text stored for timer settings turns into the lengths and flags of a focus
 * session.
 */
#include "services/focus_session_launch.h"

#include <gtest/gtest.h>

namespace melliwax {
namespace {

using Settings = std::map<std::string, std::string>;

TEST(FocusSessionInputsTest, StoredLengthsAreReadAsTheTimerPageReadsThem) {
  struct Case {
    const char* stored;
    std::int64_t workMinutes;
  };
  // The timer page shows the same value, so the interval must run exactly that long.
  const Case cases[] = {{"30", 30}, {" 30 ", 30}, {"+30", 30}, {"+-5", 25},
                        {"", 25},   {"half", 25}, {"3.5", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto inputs = focusSessionInputs(StoredSettings(Settings{{timer_setting::kWorkMinutes, c.stored}}));
    EXPECT_EQ(inputs.workMinutes, c.workMinutes);
  }
  // The map holds just the auto-break key, so the three lengths below are pure defaults.
  const auto defaults = focusSessionInputs(StoredSettings(Settings{{timer_setting::kAutoBreak, "1"}}));
  EXPECT_EQ(defaults.shortBreakMinutes, 5);
  EXPECT_EQ(defaults.longBreakMinutes, 15);
  EXPECT_EQ(defaults.longBreakAfter, 4);
  EXPECT_TRUE(defaults.autoBreak);
}

}  // namespace
}  // namespace melliwax
