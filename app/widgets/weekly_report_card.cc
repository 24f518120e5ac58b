/*
 * Builds the weekly report card once, in its constructor, from a report, a streak, an optional
 * garden name and a website address. Labels are filled and packed from top to bottom, and parts
 * without data are left out rather than shown empty. Those optional parts leave a trace in the
 * members (an empty chip list, an unset label, a null QR view), which the accessors read to tell
 * what the card shows.
 */
#include "widgets/weekly_report_card.h"

#include <gtkmm/separator.h>

#include "l10n/app_localizations.h"
#include "utils/duration_format.h"
#include "utils/local_time.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Uses the calendar day in local time, without leading zeros: the ninth of March gives "3/9".
std::string monthSlashDay(TimePoint day) {
  const auto local = LocalTime::of(day);
  return std::to_string(local.month) + "/" + std::to_string(local.day);
}

// Returns the label it was given, so that a call can be nested in pack_start or followed by
// another setter.
Gtk::Label& styled(Gtk::Label& label, const char* cssClass) {
  label.set_xalign(0);
  label.get_style_context()->add_class(cssClass);
  return label;
}

}  // namespace

std::string WeeklyReportCard::hostOf(const std::string& url) {
  std::string host = url;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

WeeklyReportCard::WeeklyReportCard(const WeeklyReport& report, std::int64_t streak,
                                   std::optional<std::string> topGardenName, std::string websiteUrl)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
  get_style_context()->add_class("weekly-report-card");
  // Asks for the fixed width and leaves the height (-1) to the content, which varies with the
  // optional parts.
  set_size_request(kWidth, -1);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_START);

  brand_.pack_start(bee_, false, false);
  styled(brandName_, "weekly-report-brand");
  brandName_.set_single_line_mode(true);
  brand_.pack_start(brandName_, false, false);
  pack_start(brand_, false, false);

  title_.set_text(tr("Weekly report", "本周报告"));
  styled(title_, "title-large").set_margin_top(10);
  pack_start(title_, false, false);
  range_.set_text(monthSlashDay(report.weekStart) + " – " + monthSlashDay(report.weekEnd()));
  pack_start(styled(range_, "label-large"), false, false);

  drops_.set_text(std::to_string(report.sessionCount));
  // Both labels of this row align on the baseline, so the large number and the smaller unit stand
  // on one line of text.
  styled(drops_, "weekly-report-drops").set_valign(Gtk::ALIGN_BASELINE);
  dropsUnit_.set_text(tr("Honey Drops", "滴蜂蜜"));
  styled(dropsUnit_, "title-large").set_valign(Gtk::ALIGN_BASELINE);
  dropsRow_.pack_start(drops_, false, false);
  dropsRow_.pack_start(dropsUnit_, false, false);
  dropsRow_.set_margin_top(8);
  pack_start(dropsRow_, false, false);
  duration_.set_text(formatDuration(AppLocalizations::active(), static_cast<int>(report.totalMinutes)));
  pack_start(styled(duration_, "title-large"), false, false);

  if (streak > 0)
    addChip(tr(std::to_string(streak) + "-day streak", "连续 " + std::to_string(streak) + " 天"));
  if (report.activeDays > 0) {
    const std::string days = std::to_string(report.activeDays);
    addChip(tr(days + " days with harvest", days + " 天有收获"));
  }
  // The chips are made first and their box is packed only if there are some; an empty box would
  // still add its margin and the card's spacing.
  if (!chipLabels_.empty()) {
    chips_.set_selection_mode(Gtk::SELECTION_NONE);
    chips_.set_column_spacing(8);
    chips_.set_row_spacing(8);
    chips_.set_margin_top(8);
    chips_.set_max_children_per_line(4);
    pack_start(chips_, false, false);
  }

  if (topGardenName) {
    topGarden_.emplace(tr("Most time in \"" + *topGardenName + "\"", "最常在「" + *topGardenName + "」采蜜"));
    styled(*topGarden_, "body-medium");
    topGarden_->set_ellipsize(Pango::ELLIPSIZE_END);
    // With ellipsizing on, a limit of one character keeps the label's natural width tiny, so a
    // long garden name is cut to the card's width instead of widening it. The host name below
    // works the same way.
    topGarden_->set_max_width_chars(1);
    topGarden_->set_margin_top(8);
    pack_start(*topGarden_, false, false);
  }

  auto* divider = Gtk::manage(new Gtk::Separator());
  divider->set_margin_top(14);
  divider->set_margin_bottom(10);
  pack_start(*divider, false, false);

  // Without a website there is nothing to scan.
  if (!websiteUrl.empty()) {
    // hostLine and qrCode take a set qr_ as the sign that the footer exists, so it must stay null
    // when the footer is left out.
    qr_ = std::make_unique<QrCodeView>(websiteUrl, kQrSide, kInk);
    qrTile_.get_style_context()->add_class("weekly-report-qr-tile");
    qrTile_.pack_start(*qr_, false, false);
    qrTile_.set_valign(Gtk::ALIGN_CENTER);
    footer_.pack_start(qrTile_, false, false);
    scan_.set_text(tr("Scan to keep foraging", "扫码继续采蜜"));
    styled(scan_, "label-large");
    host_.set_text(hostOf(websiteUrl));
    styled(host_, "body-small");
    host_.set_ellipsize(Pango::ELLIPSIZE_END);
    host_.set_max_width_chars(1);
    footerTexts_.pack_start(scan_, false, false);
    footerTexts_.pack_start(host_, false, false);
    footerTexts_.set_valign(Gtk::ALIGN_CENTER);
    footer_.pack_start(footerTexts_, true, true);
    pack_start(footer_, false, false);
  }
  // Read back from the labels, so this has to come after they are filled.
  setAccessibleName(*this, title_.get_text() + " " + range_.get_text() + ": " + drops_.get_text() + " " +
                               dropsUnit_.get_text() + ", " + duration_.get_text());
}

// The label is owned by chipLabels_, while the flow box just displays it. chipLabels_ is declared
// after chips_, so the labels are destroyed first and leave the box while it still exists.
void WeeklyReportCard::addChip(const std::string& text) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->get_style_context()->add_class("weekly-report-chip");
  label->get_style_context()->add_class("body-small");
  chips_.add(*label);
  chipLabels_.push_back(std::move(label));
}

// Reads the owned labels, because the flow box wraps its children in FlowBoxChild widgets.
std::vector<std::string> WeeklyReportCard::chips() const {
  std::vector<std::string> texts;
  for (const auto& label : chipLabels_) texts.push_back(label->get_text());
  return texts;
}

std::string WeeklyReportCard::topGardenLine() const { return topGarden_ ? topGarden_->get_text() : ""; }

std::string WeeklyReportCard::hostLine() const { return qr_ ? host_.get_text() : ""; }

}  // namespace melliwax
