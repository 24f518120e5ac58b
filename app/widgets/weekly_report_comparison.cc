/*
 * Turns a weekly report into one icon and one sentence, and shows them side by side.
 */
#include "widgets/weekly_report_comparison.h"

#include "l10n/app_localizations.h"

namespace melliwax {

// A previous week with minutes decides first: 120 now against 90 gives "30 min more", 90 against
// 120 "30 min less". Without such minutes there is nothing to compare, so the session count picks
// between the two remaining sentences.
WeeklyReportComparison::Content WeeklyReportComparison::of(const WeeklyReport& report) {
  if (report.previousWeekMinutes > 0) {
    const std::int64_t difference = report.totalMinutes - report.previousWeekMinutes;
    if (difference > 0) {
      const std::string d = std::to_string(difference);
      return {AppIcons::trendingUp, tr(d + " min more than last week", "比上周多 " + d + " 分钟")};
    }
    if (difference < 0) {
      // Negated so that the sentence shows a positive number.
      const std::string d = std::to_string(-difference);
      return {AppIcons::trendingDown, tr(d + " min less than last week", "比上周少 " + d + " 分钟")};
    }
    return {AppIcons::trendingFlat, tr("Same as last week", "与上周持平")};
  }
  if (report.sessionCount > 0)
    return {AppIcons::autoAwesome, tr("No focus time last week", "上周没有专注记录")};
  return {AppIcons::flag,
          tr("No honey yet this week — start a session!", "本周还没有采到蜂蜜，去专注一次吧")};
}

// The icon is needed in the initializer list and the text in the body, so the content is worked
// out twice from the same report.
WeeklyReportComparison::WeeklyReportComparison(const WeeklyReport& report)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), icon_(of(report).icon, 20) {
  get_style_context()->add_class("weekly-report-comparison");
  set_halign(Gtk::ALIGN_START);
  icon_.get_style_context()->add_class("storage-accent-icon");
  text_.set_text(of(report).text);
  text_.set_line_wrap(true);
  text_.set_xalign(0);
  pack_start(icon_, false, false);
  pack_start(text_, false, false);
}

}  // namespace melliwax
