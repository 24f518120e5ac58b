/*
 * Shows the week's report as a card with a comparison below it, and saves the card as a PNG image
 * on request. The page starts on a spinner; load() collects the report, the streak and the top
 * garden, and showReport() builds the widgets and switches the view. A language change rebuilds
 * them from the kept data without reading again. Sharing renders the card, lets the user choose a
 * path and ends in finishShare(), with one flag blocking a second share meanwhile.
 */
#include "pages/weekly_report_page.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>

#include "l10n/app_localizations.h"
#include "utils/app_config.h"
#include "utils/app_log.h"
#include "utils/local_time.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"
#include "widgets/png_render.h"
#include "widgets/save_file_dialog.h"
#include "widgets/storage_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr int kColumnWidth = 420;

}  // namespace

WeeklyReportPageServices WeeklyReportPageServices::shared() {
  return {StatsRepository::instance(),  GardenRepository::instance(),
          AnalyticsService::instance(), Clock::system(),
          &showSaveFileDialog,          AppConfig::websiteUrl()};
}

WeeklyReportPage::WeeklyReportPage() : WeeklyReportPage(WeeklyReportPageServices::shared()) {}

// Builds the page around the spinner, then connects the language signal and loads. The report
// parts are not made here, since they need data that load() brings.
WeeklyReportPage::WeeklyReportPage(WeeklyReportPageServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), services_(std::move(services)) {
  installStorageStylesheet();
  get_style_context()->add_class("weekly-report-page");
  get_style_context()->add_class("kit-page");
  buildHeader();
  pack_start(header_, false, false);

  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  stack_.add(spinner_, "loading");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.get_style_context()->add_class("weekly-report-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_size_request(kColumnWidth, -1);
  shareButton_.get_style_context()->add_class("filled");
  shareButton_.get_style_context()->add_class("weekly-report-share");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*makeIcon(AppIcons::share, 20), false, false);
  row->pack_start(shareLabel_, false, false);
  shareButton_.add(*row);
  shareButton_.signal_clicked().connect([this] { share(); });
  showTexts();
  scroller_.add(column_);
  stack_.add(scroller_, "report");
  pack_start(stack_, true, true);
  show_all_children();
  // A stack switches only to a child that is itself visible, so this follows show_all_children().
  stack_.set_visible_child(spinner_);
  // No report is there yet, so this turns both share controls off until showReport() runs it
  // again.
  updateShareControls();

  connections_ += AppLocalizations::signalChanged().connect([this] {
    showTexts();
    // Before the first load there is nothing to rebuild, and showReport() reads report_ without a
    // check.
    if (report_) showReport();
  });
  services_.analytics.logWeeklyReportView();
  unawaited([this] { load(); });
}

WeeklyReportPage::~WeeklyReportPage() { *alive_ = false; }

// Hands a new page to the navigator, so each opening reads the report afresh and logs a view.
void WeeklyReportPage::open(Gtk::Widget& context) {
  Navigator::of(context).push(std::make_unique<WeeklyReportPage>());
}

void WeeklyReportPage::buildHeader() {
  header_.get_style_context()->add_class("weekly-report-header");
  back_.get_style_context()->add_class("image-button");
  back_.add(*makeIcon(AppIcons::arrowBack, 24));
  // Popping may destroy this page, so nothing of it is used after the call, here or in the key
  // handler.
  back_.signal_clicked().connect([this] { Navigator::of(*this).pop(); });
  title_.get_style_context()->add_class("title-large");
  shareIcon_.get_style_context()->add_class("image-button");
  shareIcon_.add(*makeIcon(AppIcons::share, 22));
  shareIcon_.signal_clicked().connect([this] { share(); });
  header_.pack_start(back_, false, false);
  header_.set_center_widget(title_);
  header_.pack_end(shareIcon_, false, false);
}

void WeeklyReportPage::showTexts() {
  const std::string backName = tr("Back", "返回");
  back_.set_tooltip_text(backName);
  setAccessibleName(back_, backName);
  title_.set_text(tr("Weekly report", "本周报告"));
  const std::string shareName = tr("Share this week", "分享本周成绩");
  shareIcon_.set_tooltip_text(shareName);
  setAccessibleName(shareIcon_, shareName);
  shareLabel_.set_text(shareName);
  setAccessibleName(shareButton_, shareName);
}

// Escape acts like the back button, and true stops the event from going further; other keys keep
// their default handling.
bool WeeklyReportPage::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    Navigator::of(*this).pop();
    return true;
  }
  return Gtk::Box::on_key_press_event(event);
}

// Collects everything in locals first, so an exception from a read leaves the members as they were
// and no half-filled report is shown.
void WeeklyReportPage::load() {
  WeeklyReport report = services_.stats.weekReport();
  const std::int64_t streak = services_.stats.currentStreak();
  std::optional<Garden> topGarden;
  // The gardens are read only if the report names one. If none has that id, topGarden stays empty
  // and the card is built without a garden name.
  if (report.topGardenId) {
    for (Garden& garden : services_.gardens.getAllGardens()) {
      if (garden.id == report.topGardenId) {
        topGarden = std::move(garden);
        break;
      }
    }
  }
  report_ = std::move(report);
  streak_ = streak;
  topGarden_ = std::move(topGarden);
  loading_ = false;
  showReport();
}

// Needs report_ to be set. The name is worked out at each call because it depends on the language.
void WeeklyReportPage::showReport() {
  std::optional<std::string> gardenName;
  if (topGarden_) gardenName = topGarden_->displayName(AppLocalizations::isChinese());
  // Rebuilt in the new language when it changes.
  if (card_) column_.remove(*card_);
  // Taken out of the column while it still exists; the assignment below destroys the old widget.
  if (comparison_) column_.remove(*comparison_);
  column_.remove(shareButton_);
  card_ = std::make_unique<WeeklyReportCard>(*report_, streak_, gardenName, services_.websiteUrl);
  comparison_ = std::make_unique<WeeklyReportComparison>(*report_);
  column_.pack_start(*card_, false, false);
  column_.pack_start(*comparison_, false, false);
  // Packed last so that the one lasting button sits below the newly built parts.
  column_.pack_start(shareButton_, false, false);
  column_.show_all();
  stack_.set_visible_child(scroller_);
  updateShareControls();
}

// Has to run after each change of report_ or sharing_. A week with no sessions has nothing to
// share; that rule is kept only here, as share() itself doesn't look at the count.
void WeeklyReportPage::updateShareControls() {
  const bool enabled = report_ && report_->sessionCount > 0 && !sharing_;
  shareIcon_.set_sensitive(enabled);
  shareButton_.set_sensitive(enabled);
}

// Uses the local date with zero padding, so names sort by day: 5 March 2025 gives
// melliwax-weekly-20250305.png.
std::string WeeklyReportPage::imageFileName(TimePoint now) {
  const auto local = LocalTime::of(now);
  // Room for eight digits and the terminator; snprintf would cut a longer text instead of writing
  // past the end.
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", local.year, local.month, local.day);
  return std::string("melliwax-weekly-") + date + ".png";
}

// Renders first and asks for a path afterwards, so a card that can't be drawn fails before a
// dialog opens. From the point where sharing_ is set, each way out while the page lives has to
// pass through finishShare(), or both controls would stay off.
void WeeklyReportPage::share() {
  if (sharing_ || !report_) return;
  sharing_ = true;
  updateShareControls();
  std::vector<std::uint8_t> png;
  try {
    if (!card_) throw std::runtime_error("the report card is not shown");
    // Draws the card widget itself, so the image has the language and figures now on the page.
    png = renderWidgetToPng(*card_, kImagePixelRatio);
    if (png.empty()) throw std::runtime_error("the card gave no image");
  } catch (const std::exception& error) {
    finishShare({ShareImageOutcome::failed, std::nullopt, error.what()});
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  ChooseSavePath choose = [this, alive](const std::string& dialogTitle, const std::string& name,
                                        std::function<void(std::optional<std::string>)> chosen) {
    // If the page is gone there is no widget to open the dialog from; answering with no path still
    // gives the waiting caller its reply.
    if (alive.expired()) return chosen(std::nullopt);
    services_.saveFileDialog(*this, dialogTitle, name, std::move(chosen));
  };
  // Bound on its own because the result can arrive after the page is destroyed, when services_ can
  // no longer be reached through this.
  AnalyticsService& analytics = services_.analytics;
  try {
    shareImageBytes(std::move(png), imageFileName(services_.clock.now()),
                    tr("Save weekly report image", "保存周报图片"), choose,
                    [this, alive, &analytics](const ShareImageResult& result) {
                      // A finished save is counted even if the page has closed; only the message
                      // and the controls need it alive.
                      if (result.outcome == ShareImageOutcome::saved) analytics.logShareClick();
                      if (!alive.expired()) finishShare(result);
                    });
  } catch (const std::exception& error) {
    // Covers an exception thrown while the save is being started, so the flag is cleared then too.
    finishShare({ShareImageOutcome::failed, std::nullopt, error.what()});
  }
}

// The error's details go to the log, while the user sees a general text; a saved image is
// announced with its path.
void WeeklyReportPage::finishShare(const ShareImageResult& result) {
  if (result.outcome == ShareImageOutcome::saved) {
    showMessage(tr("Saved to ", "已保存到 ") + result.path.value_or(""));
  } else {
    if (!result.error.empty()) appLog("The weekly report image was not saved: " + result.error);
    showMessage(tr("Couldn't share. Please try again.", "分享失败，请重试"));
  }
  // Cleared before the update, which reads the flag to decide whether sharing is possible again.
  sharing_ = false;
  updateShareControls();
}

// Exceptions are logged and go no further, because finishShare() still has to release the share
// controls after this call.
void WeeklyReportPage::showMessage(const std::string& text) {
  try {
    showSnackbar(*this, SnackbarSpec{.text = text});
  } catch (const std::exception& error) {
    appLog(std::string("A message could not be shown: ") + error.what());
  }
}

}  // namespace melliwax
