#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/harvest_assignment_sheet.h"
#include "pages/storage_snapshot.h"
#include "pages/window_lifecycle.h"
#include "services/garden_repository.h"
#include "services/stats_repository.h"
#include "utils/clock.h"
#include "utils/day_rollover.h"
#include "utils/observable.h"
#include "utils/timers.h"
#include "widgets/progress_indicators.h"
#include "widgets/storage_day_cell.h"
#include "widgets/storage_harvest_entry.h"
#include "widgets/storage_stat_item.h"
#include "widgets/storage_today_focus_card.h"
#include "widgets/storage_weekly_bar_chart.h"

namespace melliwax {

// Asks which garden and flower a harvest is credited to (the harvest assignment sheet).
using AssignHarvest =
    std::function<void(Gtk::Widget& context, std::vector<Flower> flowers, std::vector<Garden> gardens,
                       std::optional<std::string> flowerId, std::optional<std::string> gardenId,
                       std::function<void(std::optional<HarvestAssignment>)> done)>;

// What the storage page reads, writes and listens to. Tests build their own.
struct StoragePageServices {
  StatsRepository& stats;
  GardenRepository& gardens;
  const Clock& clock;
  TimerFactory& timers;
  AssignHarvest assignHarvest;
  std::function<void(Gtk::Widget& context)> openWeeklyReport;

  static StoragePageServices shared();
};

// The hive: the figures of one day and of its Monday-to-Sunday week, the day's harvests (each
// can be credited to another garden or flower) and the week's minutes as a bar chart.
class StoragePage : public Gtk::Stack {
 public:
  StoragePage();
  explicit StoragePage(StoragePageServices services);
  ~StoragePage() override;

  TimePoint selectedDay() const { return selectedDay_; }
  TimePoint today() const { return today_; }
  bool loading() const { return loading_; }
  int loadGeneration() const { return loadGeneration_; }
  const StorageSnapshot& snapshot() const { return snapshot_; }

  // Selects a day and loads its figures.
  void selectDate(TimePoint day);
  // Moves the selection by `days` (seven back or forward: the same weekday of another week).
  void shiftWeek(int days);
  // Opens the assignment sheet for a harvest of the list.
  void editHarvest(const FocusSession& session);

  // The shown parts, for keyboard focus and tests.
  const Gtk::Label& monthTitle() const { return monthTitle_; }
  Gtk::Button& previousWeekButton() { return previousWeek_; }
  Gtk::Button& nextWeekButton() { return nextWeek_; }
  StorageDayCell& dayCell(int index) { return dayCells_.at(static_cast<std::size_t>(index)); }
  Gtk::Button& weeklyReportEntry() { return reportEntry_; }
  const StorageTodayFocusCard& focusCard() const { return focusCard_; }
  const Gtk::Label& flowersLabel() const { return flowersLabel_; }
  const Gtk::Label& flowersCount() const { return flowersCount_; }
  const StorageStatItem& totalHoneyItem() const { return honeyItem_; }
  const StorageStatItem& gardensVisitedItem() const { return gardensItem_; }
  const StorageStatItem& spilledNectarItem() const { return spilledItem_; }
  const StoragePeakCard& peakCard() const { return peakCard_; }
  const Gtk::Label& harvestEmptyText() const { return harvestEmpty_; }
  std::vector<StorageHarvestEntry*> harvestEntries() const;
  const Gtk::Label& weekTotal() const { return weekTotal_; }
  const StorageWeeklyBarChart& chart() const { return chart_; }

 private:
  void buildDateSelector();
  void buildReportEntry();
  void buildOverviewCard();
  void buildHarvestCard();
  void buildWeeklyCard();
  Gtk::Box& addCard(const char* cssClass);

  void load();
  bool syncToday();
  void onDataChanged();

  // Puts the loaded figures on screen in the active language.
  void show();
  void showDateSelector();
  void showHarvests();
  std::string gardenLabel(const std::optional<std::string>& gardenId) const;
  std::optional<std::string> flowerTitle(const std::optional<std::string>& flowerId) const;

  StoragePageServices services_;
  TimePoint today_;
  TimePoint selectedDay_;
  int loadGeneration_ = 0;
  bool loading_ = true;
  StorageSnapshot snapshot_;
  std::unique_ptr<DayRollover> dayRollover_;

  ProgressRing spinner_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;

  Gtk::Label monthTitle_;
  Gtk::Button previousWeek_;
  Gtk::Button nextWeek_;
  std::array<StorageDayCell, 7> dayCells_;

  Gtk::Button reportEntry_;
  Gtk::Label reportTitle_;
  Gtk::Label reportSubtitle_;

  StorageTodayFocusCard focusCard_;
  Gtk::Label flowersLabel_;
  Gtk::Label flowersCount_;
  StorageStatItem honeyItem_;
  StorageStatItem gardensItem_;
  StorageStatItem spilledItem_;

  StoragePeakCard peakCard_;

  Gtk::Label harvestTitle_;
  Gtk::Box harvestList_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label harvestEmpty_;
  std::vector<std::unique_ptr<StorageHarvestEntry>> harvestEntries_;

  Gtk::Label weekTitle_;
  Gtk::Label weekTotal_;
  StorageWeeklyBarChart chart_;

  // Sheet callbacks may outlive the page (a change of user rebuilds it while the sheet is open).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<WindowLifecycle> lifecycle_;
  ConnectionSet connections_;
};

}  // namespace melliwax
