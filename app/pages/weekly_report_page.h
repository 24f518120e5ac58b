#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/garden.h"
#include "models/weekly_report.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "services/share_service.h"
#include "services/stats_repository.h"
#include "utils/clock.h"
#include "utils/observable.h"
#include "widgets/progress_indicators.h"
#include "widgets/weekly_report_card.h"
#include "widgets/weekly_report_comparison.h"

namespace melliwax {

// Asks where to save a file, over the page that holds `context` (the desktop's save dialog).
using SaveFileDialog =
    std::function<void(Gtk::Widget& context, const std::string& title, const std::string& suggestedName,
                       std::function<void(std::optional<std::string>)> chosen)>;

// What the weekly report reads and where it saves. Tests build their own.
struct WeeklyReportPageServices {
  StatsRepository& stats;
  GardenRepository& gardens;
  AnalyticsService& analytics;
  const Clock& clock;
  SaveFileDialog saveFileDialog;
  std::string websiteUrl;

  static WeeklyReportPageServices shared();
};

// The current week summed up on a card that can be saved as a PNG picture, with this week's
// minutes compared to last week's.
class WeeklyReportPage : public Gtk::Box {
 public:
  static constexpr double kImagePixelRatio = 3.0;

  WeeklyReportPage();
  explicit WeeklyReportPage(WeeklyReportPageServices services);
  ~WeeklyReportPage() override;

  // Pushes the page over the one that holds `context`.
  static void open(Gtk::Widget& context);

  // Saves the card as a picture where the user chooses.
  void share();

  bool loading() const { return loading_; }
  bool sharing() const { return sharing_; }
  const std::optional<WeeklyReport>& report() const { return report_; }
  const std::optional<Garden>& topGarden() const { return topGarden_; }
  std::int64_t streak() const { return streak_; }
  // "melliwax-weekly-" and the local date of `now` as YYYYMMDD, ".png".
  static std::string imageFileName(TimePoint now);

  // The shown parts, for keyboard focus and tests (the card and comparison once loaded).
  Gtk::Button& backButton() { return back_; }
  Gtk::Button& shareIconButton() { return shareIcon_; }
  Gtk::Button& shareButton() { return shareButton_; }
  WeeklyReportCard* card() { return card_.get(); }
  const WeeklyReportComparison* comparison() const { return comparison_.get(); }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void buildHeader();
  void showTexts();
  void load();
  void showReport();
  void updateShareControls();
  void finishShare(const ShareImageResult& result);
  void showMessage(const std::string& text);

  WeeklyReportPageServices services_;
  std::optional<WeeklyReport> report_;
  std::int64_t streak_ = 0;
  std::optional<Garden> topGarden_;
  bool loading_ = true;
  bool sharing_ = false;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button back_;
  Gtk::Label title_;
  Gtk::Button shareIcon_;
  Gtk::Stack stack_;
  ProgressRing spinner_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  std::unique_ptr<WeeklyReportCard> card_;
  std::unique_ptr<WeeklyReportComparison> comparison_;
  Gtk::Button shareButton_;
  Gtk::Label shareLabel_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
