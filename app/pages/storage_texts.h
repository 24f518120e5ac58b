#pragma once

#include <string>

#include "utils/local_day.h"

namespace melliwax {

// The texts of the storage page that depend on dates and hours, in the active language.
// Days are local calendar days; `today` and `now` come from the page's clock.

// The month name and the four-digit year of the day, e.g. "March 2025".
std::string storageMonthTitle(TimePoint day);
// The short weekday name of index 0 (Monday) to 6 (Sunday).
std::string storageWeekdayName(int index);
// "TODAY'S FOCUS" on today, else the day as month/day followed by " FOCUS".
std::string storageFocusLabel(TimePoint selected, TimePoint today);
// "TODAY'S FLOWERS" on today, else the day as month/day followed by " FLOWERS".
std::string storageFlowersLabel(TimePoint selected, TimePoint today);
// When a harvest was brought in, relative to the calendar day of `now`: "Today, 9:41 PM",
// "Yesterday, 12:05 AM" or "3/5, 9:41 PM".
std::string storageHarvestTime(TimePoint completedAt, TimePoint now);
// The hour and the next one, e.g. "11:00 PM - 12:00 AM".
std::string storageHourRange(int hour);
// "Morning", "Afternoon", "Evening" or "Night" for a local hour.
std::string storageDayPeriod(int hour);

// Local midnight of the Monday of the week that holds `day`.
TimePoint storageWeekStart(TimePoint day);
// 0 for Monday to 6 for Sunday.
int storageWeekdayIndex(TimePoint day);

}  // namespace melliwax
