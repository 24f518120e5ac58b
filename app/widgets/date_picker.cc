/*
 * Shows one month as a grid of day buttons and keeps two separate states: the selected day and the
 * month on view. A day click goes through `choose`, an arrow click through `showMonth`; both clamp
 * their argument to the allowed range, store it and call `rebuild`, which renews texts, arrows and
 * grid from the members. OK closes the dialog with the selected day, Cancel closes it without a
 * value. The language is read once at construction, so an open panel keeps it.
 */
#include "widgets/date_picker.h"

#include <array>
#include <string>

#include "widgets/app_icons.h"
#include "widgets/kit_language.h"
#include "widgets/modal_dialog.h"
#include "widgets/modal_layer.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

using namespace std::chrono;

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> kWeekdaysShort = {"M", "T", "W", "T", "F", "S", "S"};
constexpr std::array<const char*, 7> kWeekdaysZh = {"一", "二", "三", "四", "五", "六", "日"};
constexpr std::array<const char*, 7> kWeekdayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// ISO numbers run from 1 for Monday to 7 for Sunday, so the result is 0 to 6 and can index the
// weekday tables, which start on Monday too.
int mondayIndex(year_month_day day) { return static_cast<int>(weekday(sys_days(day)).iso_encoding()) - 1; }

// Gives "Wed, Mar 6" for 6 March 2024, cutting the month name to three letters; the day buttons
// use the same text as their accessible name.
std::string headlineOf(year_month_day day, bool chinese) {
  const unsigned month = static_cast<unsigned>(day.month());
  const unsigned date = static_cast<unsigned>(day.day());
  if (chinese) {
    return std::to_string(month) + "月" + std::to_string(date) + "日 周" + kWeekdaysZh[mondayIndex(day)];
  }
  return std::string(kWeekdayNames[mondayIndex(day)]) + ", " + std::string(kMonths[month - 1]).substr(0, 3) +
         " " + std::to_string(date);
}

std::string monthTitleOf(year_month month, bool chinese) {
  const int year = static_cast<int>(month.year());
  const unsigned number = static_cast<unsigned>(month.month());
  if (chinese) return std::to_string(year) + "年" + std::to_string(number) + "月";
  return std::string(kMonths[number - 1]) + " " + std::to_string(year);
}

year_month_day clampDay(year_month_day day, year_month_day first, year_month_day last) {
  if (sys_days(day) < sys_days(first)) return first;
  if (sys_days(day) > sys_days(last)) return last;
  return day;
}

}  // namespace

// The initialisers build on each other in member order: a `last` before `first` collapses the
// range to the single day `first`, the initial day is clamped to that range, and the month on view
// follows from the selected day.
DatePickerPanel::DatePickerPanel(year_month_day initial, year_month_day first, year_month_day last,
                                 year_month_day today)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      first_(first),
      last_(sys_days(last) < sys_days(first) ? first : last),
      today_(today),
      selected_(clampDay(initial, first_, last_)),
      shown_(selected_.year() / selected_.month()),
      chinese_(kitUsesChinese()) {
  get_style_context()->add_class("kit-date-picker");
  auto* caption = Gtk::manage(new Gtk::Label(chinese_ ? "选择日期" : "Select date"));
  caption->set_xalign(0);
  caption->get_style_context()->add_class("label-large");
  caption->get_style_context()->add_class("kit-muted");
  pack_start(*caption, false, false);
  headline_.set_xalign(0);
  headline_.get_style_context()->add_class("headline-medium");
  pack_start(headline_, false, false);

  auto* monthRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  monthTitle_.set_xalign(0);
  monthTitle_.get_style_context()->add_class("title-large");
  monthRow->pack_start(monthTitle_, true, true);
  previous_.add(*makeIcon(AppIcons::chevronLeft, 24));
  next_.add(*makeIcon(AppIcons::chevronRight, 24));
  for (Gtk::Button* arrow : {&previous_, &next_}) {
    arrow->get_style_context()->add_class("kit-icon-button");
    monthRow->pack_start(*arrow, false, false);
  }
  setAccessibleName(previous_, chinese_ ? "上个月" : "Previous month");
  setAccessibleName(next_, chinese_ ? "下个月" : "Next month");
  // Month arithmetic carries over the year: one step back from January 2024 is December 2023.
  previous_.signal_clicked().connect([this] { showMonth(shown_ - months(1)); });
  next_.signal_clicked().connect([this] { showMonth(shown_ + months(1)); });
  pack_start(*monthRow, false, false);

  days_.set_row_homogeneous(true);
  days_.set_column_homogeneous(true);
  days_.set_row_spacing(2);
  days_.set_column_spacing(2);
  pack_start(days_, false, false);

  auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  actions->set_halign(Gtk::ALIGN_END);
  auto* cancel = Gtk::manage(new Gtk::Button(chinese_ ? "取消" : "Cancel"));
  auto* ok = Gtk::manage(new Gtk::Button(chinese_ ? "确定" : "OK"));
  cancel->get_style_context()->add_class("text-button");
  ok->get_style_context()->add_class("text-button");
  setAccessibleName(*cancel, cancel->get_label());
  setAccessibleName(*ok, ok->get_label());
  cancel->signal_clicked().connect([this] { closeModal(*this); });
  ok->signal_clicked().connect([this] { closeModal(*this, selected_); });
  actions->pack_start(*cancel, false, false);
  actions->pack_start(*ok, false, false);
  pack_start(*actions, false, false);
  rebuild();
  show_all_children();
}

// Also brings the chosen day's month into view, which matters when a caller picks a day outside
// the month shown.
void DatePickerPanel::choose(year_month_day day) {
  selected_ = clampDay(day, first_, last_);
  shown_ = selected_.year() / selected_.month();
  rebuild();
}

// Changes only the view; the selected day and the headline stay. With a range of 10 March to 5
// May, June turns into May and February into March.
void DatePickerPanel::showMonth(year_month month) {
  const year_month earliest = first_.year() / first_.month();
  const year_month latest = last_.year() / last_.month();
  shown_ = month < earliest ? earliest : (month > latest ? latest : month);
  rebuild();
}

void DatePickerPanel::rebuild() {
  headline_.set_text(headlineOf(selected_, chinese_));
  monthTitle_.set_text(monthTitleOf(shown_, chinese_));
  previous_.set_sensitive(shown_ > first_.year() / first_.month());
  next_.set_sensitive(shown_ < last_.year() / last_.month());

  // The old month must go first, or the new labels and buttons would be attached over it.
  for (Gtk::Widget* child : days_.get_children()) days_.remove(*child);
  for (int column = 0; column < 7; ++column) {
    auto* name = Gtk::manage(new Gtk::Label(chinese_ ? kWeekdaysZh[column] : kWeekdaysShort[column]));
    name->get_style_context()->add_class("body-small");
    name->get_style_context()->add_class("kit-muted");
    days_.attach(*name, column, 0);
  }
  const year_month_day firstOfMonth = shown_ / day(1);
  const int offset = mondayIndex(firstOfMonth);
  // `last` is the calendar library's last-day marker here, so the length follows leap years: 29
  // for February 2024.
  const unsigned length = static_cast<unsigned>((shown_ / last).day());
  Gtk::Button* focusTarget = nullptr;
  for (unsigned date = 1; date <= length; ++date) {
    const year_month_day current = shown_ / day(date);
    auto* button = Gtk::manage(new Gtk::Button(std::to_string(date)));
    auto style = button->get_style_context();
    style->add_class("kit-day");
    if (current == today_) style->add_class("today");
    if (current == selected_) {
      style->add_class("selected");
      focusTarget = button;
    }
    const bool allowed = sys_days(current) >= sys_days(first_) && sys_days(current) <= sys_days(last_);
    button->set_sensitive(allowed);
    setAccessibleName(*button, headlineOf(current, chinese_));
    button->signal_clicked().connect([this, current] { choose(current); });
    // Row 0 holds the weekday names, so weeks start at row 1. In a month that begins on a
    // Wednesday `offset` is 2: day 1 gets cell 2, column 2 of row 1, and day 6 gets cell 7, column
    // 0 of row 2.
    const int cell = offset + static_cast<int>(date) - 1;
    days_.attach(*button, cell % 7, 1 + cell / 7);
  }
  days_.show_all();
  // Rebuilding removes the day button that had the keyboard focus, so the selected day takes it if
  // this month holds it. During construction the panel is not mapped yet and leaves the focus
  // alone.
  if (focusTarget != nullptr && get_mapped()) focusTarget->grab_focus();
}

void showDatePicker(Gtk::Widget& context, year_month_day initial, year_month_day first, year_month_day last,
                    year_month_day today, std::function<void(std::optional<year_month_day>)> onPicked) {
  auto panel = std::make_unique<DatePickerPanel>(initial, first, last, today);
  showModalDialog(context, std::move(panel), resultOf<year_month_day>(std::move(onPicked)));
}

}  // namespace melliwax
