/*
 * Converts between time points and calendar days in the local time zone and words a day relative
 * to today.
 */
#include "pages/flower_dates.h"

#include <ctime>

#include "l10n/app_localizations.h"

namespace melliwax {

using namespace std::chrono;

year_month_day localDateOf(TimePoint time) {
  // Rounds down, so times before 1970 with a fraction do not slip into the next second.
  const std::time_t seconds = system_clock::to_time_t(floor<std::chrono::seconds>(time));
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return year{parts.tm_year + 1900} / month{static_cast<unsigned>(parts.tm_mon + 1)} /
         day{static_cast<unsigned>(parts.tm_mday)};
}

TimePoint localMidnightOf(year_month_day date) {
  std::tm parts{};
  // The C struct counts years from 1900 and months from 0: 2024/3/5 is stored as 124, 2, 5.
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  // Let the C library find whether summer time applies at that midnight.
  parts.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&parts));
}

std::string formatYmd(year_month_day date) {
  return std::to_string(static_cast<int>(date.year())) + "/" +
         std::to_string(static_cast<unsigned>(date.month())) + "/" +
         std::to_string(static_cast<unsigned>(date.day()));
}

std::string flowerDateLabel(const std::optional<year_month_day>& date, year_month_day today) {
  if (!date) return tr("Scheduled (no date)", "计划（无日期）");
  // Counts real days across month ends: 2024/2/29 seen from 2024/3/1 gives -1, "Yesterday".
  const auto days = (sys_days(*date) - sys_days(today)).count();
  if (days == 0) return tr("Today", "今天");
  if (days == 1) return tr("Tomorrow", "明天");
  if (days == -1) return tr("Yesterday", "昨天");
  return formatYmd(*date);
}

}  // namespace melliwax
