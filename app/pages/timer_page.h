#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/garden.h"
#include "pages/timer_settings_sheet.h"
#include "services/focus_session_engine.h"
#include "services/garden_repository.h"
#include "services/stats_repository.h"
#include "services/timer_settings_store.h"
#include "utils/clock.h"
#include "utils/day_rollover.h"
#include "utils/observable.h"
#include "utils/timers.h"
#include "widgets/app_icons.h"
#include "widgets/daily_goal_card.h"
#include "widgets/svg_picture.h"

namespace melliwax {

// Opens the focus page over the page that holds `context`; the timer page does not wait for it.
using OpenFocusPage = std::function<void(Gtk::Widget& context, const FocusSessionInputs& inputs)>;

// What the timer page reads, writes and listens to. Tests build their own.
struct TimerPageServices {
  TimerSettingsStore& settings;
  GardenRepository& gardens;
  StatsRepository& stats;
  Observable<int>& dailyGoal;
  const Clock& clock;
  TimerFactory& timers;
  OpenFocusPage openFocusPage;

  static TimerPageServices shared();
};

// The first page of the shell: the hive, the label pill with the active garden and the work
// length (it opens the timer settings sheet), today's drops against the daily goal, and the
// button that starts a focus interval.
class TimerPage : public Gtk::ScrolledWindow {
 public:
  TimerPage();
  explicit TimerPage(TimerPageServices services);
  ~TimerPage() override;

  // The interval settings in use, each within its range.
  const TimerValues& values() const { return values_; }
  int valueOf(const char* key) const;
  const std::optional<Garden>& activeGarden() const { return activeGarden_; }
  const std::vector<Garden>& gardens() const { return gardens_; }
  bool autoBreak() const { return autoBreak_; }
  bool dailyLoaded() const { return dailyLoaded_; }

  // The shown parts, for keyboard focus and tests.
  Gtk::Button& labelPill() { return labelPill_; }
  const Gtk::Label& gardenLabel() const { return gardenLabel_; }
  const Gtk::Label& workDisplay() const { return workDisplay_; }
  char32_t gardenIcon() const { return gardenIcon_.icon(); }
  DailyGoalCard& dailyGoalCard() { return dailyGoalCard_; }
  Gtk::Button& startButton() { return startButton_; }

  // Fetches the gardens again and opens the settings sheet.
  void showTimerSettings();

 private:
  void buildPicture();
  void buildLabelPill();
  void buildDailyGoalCard();
  void buildStartButton();

  void load();
  void loadDaily();
  void loadDailyAfterFirstFrame();
  std::optional<Garden> findActiveGarden(const std::optional<std::string>& id) const;
  void showSettings();
  void showDaily();
  // The texts that depend on the language.
  void showTexts();
  void save(const TimerSettingsStore::Entries& entries);
  void openFocusSessionPage();

  TimerPageServices services_;

  TimerValues values_ = defaultTimerValues();
  std::vector<Garden> gardens_;
  std::optional<Garden> activeGarden_;
  bool autoBreak_ = false;
  std::int64_t todayDrops_ = 0;
  std::int64_t streak_ = 0;
  bool dailyLoaded_ = false;
  std::unique_ptr<DayRollover> dayRollover_;
  sigc::connection firstDraw_;

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  SvgPictureView picture_{"icons/pomodo_default.svg", 180, 180};
  Gtk::Button labelPill_;
  Gtk::Box pillRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  IconView gardenIcon_{AppIcons::yard, 20};
  Gtk::Label gardenLabel_;
  Gtk::Label workDisplay_;
  DailyGoalCard dailyGoalCard_;
  Gtk::Button startButton_;
  Gtk::Label startLabel_;

  // Sheet callbacks may outlive the page (a change of user rebuilds it while the sheet is open).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
