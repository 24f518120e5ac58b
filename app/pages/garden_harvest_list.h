#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/focus_session.h"

namespace melliwax {

// One session row of a GardenHarvestList: a round badge (green with a timer, or red with a drop
// for an abandoned session), the garden name in bold with the flower title after it, the local
// completion time, and for completed sessions a pill with the minutes.
class GardenHarvestCard : public Gtk::Button {
 public:
  GardenHarvestCard(const FocusSession& session, const std::string& gardenName,
                    const std::optional<std::string>& flowerTitle, bool interrupted);

  // The completion time in local time, as "3/7 09:05": month and day unpadded, 24-hour clock.
  static std::string timeLabel(TimePoint completedAt);

  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& time() const { return time_; }
  // Null for an abandoned session.
  const Gtk::Label* durationPill() const { return pill_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label time_;
  Gtk::Label* pill_ = nullptr;
};

// A bordered card listing focus sessions in the given order with a thin divider between rows,
// in the completed style (harvests) or the interrupted style (spilled nectar). A tap on a row
// reports its session.
class GardenHarvestList : public Gtk::Box {
 public:
  using GardenNameOf = std::function<std::string(const FocusSession&)>;
  using FlowerTitleOf = std::function<std::optional<std::string>(const FocusSession&)>;
  using OnTap = std::function<void(const FocusSession&)>;

  GardenHarvestList(std::vector<FocusSession> sessions, GardenNameOf gardenNameOf,
                    FlowerTitleOf flowerTitleOf, OnTap onTap, bool interrupted);

  std::size_t size() const { return cards_.size(); }
  GardenHarvestCard& card(std::size_t index) const { return *cards_[index]; }
  bool interrupted() const { return interrupted_; }

 private:
  std::vector<FocusSession> sessions_;
  OnTap onTap_;
  bool interrupted_;
  std::vector<GardenHarvestCard*> cards_;
};

}  // namespace melliwax
