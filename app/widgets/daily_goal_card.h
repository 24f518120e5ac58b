#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>

#include "utils/observable.h"
#include "widgets/app_icons.h"
#include "widgets/progress_indicators.h"

namespace melliwax {

// Today's drops of honey against the daily goal, with the streak of days under it.
class DailyGoalCard : public Gtk::Box {
 public:
  DailyGoalCard();
  ~DailyGoalCard() override;

  void update(std::int64_t drops, int goal, std::int64_t streak);

  bool reached() const { return reached_; }
  double progress() const { return progress_; }
  const Gtk::Label& title() const { return title_; }
  const Gtk::Label& count() const { return count_; }
  const Gtk::Label& streakText() const { return streakText_; }
  bool streakShown() const { return streakRow_.get_visible(); }
  char32_t statusIcon() const { return statusIcon_.icon(); }

  // Bar colours: green once the goal is reached, honey gold before.
  static std::uint32_t reachedColor(bool dark);
  static std::uint32_t pendingColor(bool dark);

 private:
  void paintBar();

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 10};
  IconView statusIcon_{AppIcons::hive, 22};
  Gtk::Label title_;
  Gtk::Label count_;
  LinearProgress bar_{8};
  Gtk::Box streakRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  IconView flame_{AppIcons::localFireDepartment, 18};
  Gtk::Label streakText_;
  bool reached_ = false;
  double progress_ = 0;
  ConnectionSet connections_;
};

}  // namespace melliwax
