/*
 * Turns points in time and hours into short texts in the active language, and finds the Monday
 * that begins a week. Time points are first split into local calendar fields, and days are
 * compared as calendar days, not as elapsed hours. The focus and flower labels share one helper,
 * and so do the harvest time and the hour range. Nothing is kept between calls, so after a
 * language change the texts have to be asked for again.
 */
#include "pages/storage_texts.h"

#include <array>

#include "l10n/app_localizations.h"
#include "utils/local_time.h"

namespace melliwax {

namespace {

constexpr std::array<const char*, 12> kMonthsEnglish{"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};
constexpr std::array<const char*, 12> kMonthsChinese{"一月", "二月", "三月", "四月", "五月",   "六月",
                                                     "七月", "八月", "九月", "十月", "十一月", "十二月"};
constexpr std::array<const char*, 7> kWeekdaysEnglish{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 7> kWeekdaysChinese{"一", "二", "三", "四", "五", "六", "日"};

// Drops the time of day and the zone, so a difference of two results counts calendar days: 23:50
// and 00:10 the next day are 1 apart.
std::chrono::sys_days civilDay(TimePoint time) {
  const auto local = LocalTime::of(time);
  return std::chrono::sys_days(std::chrono::year(local.year) / local.month / local.day);
}

std::string monthSlashDay(TimePoint day) {
  const auto local = LocalTime::of(day);
  return std::to_string(local.month) + "/" + std::to_string(local.day);
}

std::string dayLabel(TimePoint selected, TimePoint today, std::string_view todayEnglish,
                     std::string_view todayChinese, std::string_view english, std::string_view chinese) {
  if (isSameLocalDay(selected, today)) return tr(todayEnglish, todayChinese);
  return monthSlashDay(selected) + tr(english, chinese);
}

// "9:41 PM" / "9:41 下午": the 12-hour clock, 0 shown as 12.
std::string clockLabel(int hour, int minute, bool showMinute) {
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  std::string minutes = minute < 10 ? "0" + std::to_string(minute) : std::to_string(minute);
  const std::string period = hour < 12 ? tr("AM", "上午") : tr("PM", "下午");
  return std::to_string(twelve) + ":" + (showMinute ? minutes : "00") + " " + period;
}

}  // namespace

std::string storageMonthTitle(TimePoint day) {
  const auto local = LocalTime::of(day);
  // Months count from 1 and the tables from 0, so March (3) reads index 2. The lookup below is
  // unchecked and relies on a month of 1 to 12.
  const std::size_t month = static_cast<std::size_t>(local.month - 1);
  return std::string(AppLocalizations::isChinese() ? kMonthsChinese[month] : kMonthsEnglish[month]) + " " +
         std::to_string(local.year);
}

std::string storageWeekdayName(int index) {
  // A negative index becomes a huge unsigned value, so at() throws std::out_of_range for it just
  // as it does for 7.
  const auto i = static_cast<std::size_t>(index);
  return AppLocalizations::isChinese() ? kWeekdaysChinese.at(i) : kWeekdaysEnglish.at(i);
}

std::string storageFocusLabel(TimePoint selected, TimePoint today) {
  return dayLabel(selected, today, "TODAY'S FOCUS", "今日专注", " FOCUS", " 专注");
}

std::string storageFlowersLabel(TimePoint selected, TimePoint today) {
  return dayLabel(selected, today, "TODAY'S FLOWERS", "今日花朵", " FLOWERS", " 花朵");
}

std::string storageHarvestTime(TimePoint completedAt, TimePoint now) {
  const auto local = LocalTime::of(completedAt);
  const std::string clock = clockLabel(local.hour, local.minute, true);
  // A completion dated after today gives a negative count and takes the month/day form, like one
  // from two or more days ago.
  const auto days = (civilDay(now) - civilDay(completedAt)).count();
  if (days == 0) return tr("Today, ", "今天 ") + clock;
  if (days == 1) return tr("Yesterday, ", "昨天 ") + clock;
  return monthSlashDay(completedAt) + ", " + clock;
}

std::string storageHourRange(int hour) {
  // The double modulo wraps hours from outside the day: the end of hour 23 is 24, which becomes 0
  // and reads 12:00, and -1 becomes 23.
  const auto label = [](int x) { return clockLabel(((x % 24) + 24) % 24, 0, false); };
  return label(hour) + " - " + label(hour + 1);
}

std::string storageDayPeriod(int hour) {
  if (hour >= 5 && hour <= 11) return tr("Morning", "上午");
  if (hour >= 12 && hour <= 17) return tr("Afternoon", "下午");
  if (hour >= 18 && hour <= 21) return tr("Evening", "晚上");
  return tr("Night", "夜间");
}

int storageWeekdayIndex(TimePoint day) {
  // The ISO encoding runs from 1 for Monday to 7 for Sunday; the tables and the week start need 0
  // to 6.
  return static_cast<int>(std::chrono::weekday(civilDay(day)).iso_encoding()) - 1;
}

TimePoint storageWeekStart(TimePoint day) {
  return addLocalDays(startOfLocalDay(day), -storageWeekdayIndex(day));
}

}  // namespace melliwax
