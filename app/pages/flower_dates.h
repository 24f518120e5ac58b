#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "utils/local_day.h"

namespace melliwax {

// The calendar day (in the local time zone) that holds `time`.
std::chrono::year_month_day localDateOf(TimePoint time);
// Local midnight starting `date`; on a day whose midnight the clocks skip, the first instant
// of that day.
TimePoint localMidnightOf(std::chrono::year_month_day date);

// Year, month and day without zero-padding, e.g. 2025/3/7.
std::string formatYmd(std::chrono::year_month_day date);
// "Today", "Tomorrow", "Yesterday", "Scheduled (no date)" or the date as formatYmd, in the
// active language.
std::string flowerDateLabel(const std::optional<std::chrono::year_month_day>& date,
                            std::chrono::year_month_day today);

}  // namespace melliwax
