#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/garden.h"
#include "widgets/icon_drop_down.h"
#include "widgets/switch_row.h"
#include "widgets/value_slider.h"

namespace melliwax {

// One interval setting of the timer: its key in the settings table and its range.
struct TimerSetting {
  const char* key;
  int defaultValue;
  int minimum;
  int maximum;
};

inline constexpr std::size_t kTimerSettingCount = 4;
using TimerValues = std::array<int, kTimerSettingCount>;

// Work, short break, long break and long break after, in this order; every TimerValues
// follows it.
const std::array<TimerSetting, kTimerSettingCount>& timerSettings();
TimerValues defaultTimerValues();

// The row label and the value text of a setting in the active language.
std::string timerSettingLabel(const TimerSetting& setting);
std::string timerSettingValueText(const TimerSetting& setting, int value);

// What the sheet tells its page; every change is reported at once.
struct TimerSettingsSheetCallbacks {
  std::function<void(bool)> autoBreakChanged;
  std::function<void(const Garden&)> gardenChanged;
  std::function<void(const TimerValues&)> valuesChanged;
};

// The content of the timer settings sheet: the garden new intervals go to, the four interval
// lengths and whether breaks start by themselves. It works on its own copy of the values.
class TimerSettingsSheet : public Gtk::Box {
 public:
  TimerSettingsSheet(TimerValues values, std::vector<Garden> gardens, std::optional<std::string> gardenId,
                     bool autoBreak, TimerSettingsSheetCallbacks callbacks);

  const TimerValues& values() const { return values_; }
  const std::optional<std::string>& selectedGardenId() const { return selectedGardenId_; }
  bool autoBreak() const { return autoBreak_; }

  // Sets every value back to its default and reports them; the garden and auto break stay.
  void restoreDefaults();

  // The controls, for keyboard focus and tests. gardenDropDown is null without gardens.
  IconDropDown* gardenDropDown() { return gardenDropDown_; }
  ValueSlider& slider(std::size_t index) { return *rows_[index].slider; }
  const Gtk::Label& label(std::size_t index) const { return *rows_[index].label; }
  const Gtk::Label& valueLabel(std::size_t index) const { return *rows_[index].value; }
  Gtk::Button& restoreButton() { return restoreButton_; }
  SwitchRow& autoBreakRow() { return autoBreakRow_; }

 private:
  struct Row {
    Gtk::Label* label = nullptr;
    Gtk::Label* value = nullptr;
    ValueSlider* slider = nullptr;
  };

  void buildGardenSection();
  void buildIntervalsTitle();
  void buildSettingRow(std::size_t index);
  void buildAutoBreakRow();
  void showValue(std::size_t index);
  void chooseGarden(const std::string& id);

  TimerValues values_;
  std::vector<Garden> gardens_;
  std::optional<std::string> selectedGardenId_;
  bool autoBreak_;
  TimerSettingsSheetCallbacks callbacks_;

  IconDropDown* gardenDropDown_ = nullptr;
  std::array<Row, kTimerSettingCount> rows_{};
  Gtk::Button restoreButton_;
  SwitchRow autoBreakRow_;
};

}  // namespace melliwax
