/*
 * Offers four ways to date a flower as rows of a modal sheet. The constructor adds the rows, and a
 * click closes the sheet with that row's FlowerDateChoice, which showFlowerDateSheet() passes to
 * its callback. Working out the actual date is left to the caller.
 */
#include "pages/flower_date_sheet.h"

#include <gtkmm/label.h>

#include "l10n/app_localizations.h"
#include "pages/flower_dates.h"
#include "widgets/app_icons.h"
#include "widgets/modal_sheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

using namespace std::chrono;

FlowerDateSheet::FlowerDateSheet(year_month_day today) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
  get_style_context()->add_class("flower-date-sheet");
  // Adding through sys_days carries over month and year ends: 2023/2/28 becomes 2023/3/1.
  const year_month_day tomorrow{sys_days(today) + days(1)};
  addRow(FlowerDateChoice::today, AppIcons::today, tr("Today", "今天"), formatYmd(today));
  addRow(FlowerDateChoice::tomorrow, AppIcons::calendarToday, tr("Tomorrow", "明天"), formatYmd(tomorrow));
  addRow(FlowerDateChoice::noDate, AppIcons::linkOff, tr("Scheduled (no date)", "计划（无日期）"),
         std::nullopt);
  addRow(FlowerDateChoice::custom, AppIcons::calendarMonth, tr("Custom...", "自定义..."),
         tr("Pick a date using the calendar", "使用日历挑选日期"));
  show_all_children();
}

// Fills the button that row() finds by the enum's numeric value, so each choice may be added only
// once, and rows_ needs as many buttons as the enum has values.
void FlowerDateSheet::addRow(FlowerDateChoice choice, char32_t icon, const std::string& title,
                             const std::optional<std::string>& detail) {
  Gtk::Button& button = row(choice);
  button.get_style_context()->add_class("flower-date-row");
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  line->pack_start(*makeIcon(icon, 24, "flower-date-row-icon"), false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->set_xalign(0);
  titleLabel->get_style_context()->add_class("body-large");
  texts->pack_start(*titleLabel, false, false);
  // The accessible name joins both lines, for example "Today, 2024/5/3"; a row without detail is
  // read by its title alone.
  std::string name = title;
  if (detail) {
    auto* detailLabel = Gtk::manage(new Gtk::Label(*detail));
    detailLabel->set_xalign(0);
    detailLabel->get_style_context()->add_class("body-small");
    detailLabel->get_style_context()->add_class("kit-muted");
    texts->pack_start(*detailLabel, false, false);
    name += ", " + *detail;
  }
  line->pack_start(*texts, true, true);
  button.add(*line);
  setAccessibleName(button, name);
  // The value keeps its enum type, matching resultOf<FlowerDateChoice> in showFlowerDateSheet().
  button.signal_clicked().connect([this, choice] { closeModal(*this, choice); });
  pack_start(button, false, false);
}

void showFlowerDateSheet(Gtk::Widget& context, year_month_day today,
                         std::function<void(std::optional<FlowerDateChoice>)> done) {
  showModalSheet(context, std::make_unique<FlowerDateSheet>(today),
                 resultOf<FlowerDateChoice>(std::move(done)),
                 SheetOptions{.dragHandle = true, .scrollControlled = false});
}

}  // namespace melliwax
