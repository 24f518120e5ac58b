/*
 * Builds the controls for the timer's garden, interval lengths and automatic breaks, and reports
 * what the user changes. One constant table gives each interval setting its key, default and
 * range, and its order is the index shared by the values, the rows and the page. The sheet edits
 * its own copy of the values and talks to its owner through callbacks, any of which may be left
 * empty. A slider's movement changes just the copy and the text beside it; the owner is told when
 * the value is committed.
 */
#include "pages/timer_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "pages/garden_drop_down.h"
#include "services/timer_settings_store.h"
#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// The numbers are default, minimum and maximum. A row's position is its index in TimerValues and
// in rows_: the work length is 0 and the long break count is 3.
constexpr std::array<TimerSetting, kTimerSettingCount> kTimerSettings{{
    {timer_setting::kWorkMinutes, 25, 1, 60},
    {timer_setting::kShortBreakMinutes, 5, 1, 15},
    {timer_setting::kLongBreakMinutes, 15, 1, 30},
    {timer_setting::kLongBreakAfter, 4, 2, 6},
}};

// Compares the characters, since equal keys may come from different pointers.
bool isKey(const TimerSetting& setting, const char* key) { return std::string_view(setting.key) == key; }

Gtk::Label* makeLabel(const std::string& text, const char* typeClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->get_style_context()->add_class(typeClass);
  return label;
}

}  // namespace

const std::array<TimerSetting, kTimerSettingCount>& timerSettings() { return kTimerSettings; }

// Follows the table's order and gives 25, 5, 15 and 4.
TimerValues defaultTimerValues() {
  TimerValues values{};
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) values[i] = kTimerSettings[i].defaultValue;
  return values;
}

std::string timerSettingLabel(const TimerSetting& setting) {
  if (isKey(setting, timer_setting::kWorkMinutes)) return tr("Work interval duration", "专注时长");
  if (isKey(setting, timer_setting::kShortBreakMinutes)) return tr("Short break duration", "短休息时长");
  if (isKey(setting, timer_setting::kLongBreakMinutes)) return tr("Long break duration", "长休息时长");
  // Reached by the long break count, and by any key not named above.
  return tr("Long break after", "多少次后长休息");
}

// The long break setting is a count and reads "4 intervals"; the others are lengths and read "25
// min". Chinese has no plural form, so its text returns before the singular is considered.
std::string timerSettingValueText(const TimerSetting& setting, int value) {
  const std::string number = std::to_string(value);
  if (isKey(setting, timer_setting::kLongBreakAfter)) {
    if (AppLocalizations::isChinese()) return number + " 个间隔";
    return number + (value == 1 ? " interval" : " intervals");
  }
  return number + tr(" min", " 分钟");
}

TimerSettingsSheet::TimerSettingsSheet(TimerValues values, std::vector<Garden> gardens,
                                       std::optional<std::string> gardenId, bool autoBreak,
                                       TimerSettingsSheetCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      values_(values),
      gardens_(std::move(gardens)),
      selectedGardenId_(std::move(gardenId)),
      autoBreak_(autoBreak),
      callbacks_(std::move(callbacks)),
      autoBreakRow_(tr("Auto start break", "自动开启休息")) {
  get_style_context()->add_class("timer-settings-sheet");
  // Without gardens the section is left out and gardenDropDown_ stays null, so users of
  // gardenDropDown() have to check it.
  if (!gardens_.empty()) buildGardenSection();
  buildIntervalsTitle();
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) buildSettingRow(i);
  buildAutoBreakRow();
  show_all_children();
}

void TimerSettingsSheet::buildGardenSection() {
  auto* title = makeLabel(tr("Garden", "花园"), "title-large");
  title->get_style_context()->add_class("timer-sheet-title");
  pack_start(*title, false, false);

  gardenDropDown_ = Gtk::manage(new IconDropDown(tr("Garden", "花园"), gardenDropDownEntries(gardens_)));
  gardenDropDown_->get_style_context()->add_class("timer-garden-drop-down");
  // Selected before the handler is connected, so the initial garden can't be reported as a choice
  // of the user.
  if (selectedGardenId_) gardenDropDown_->select(*selectedGardenId_);
  gardenDropDown_->signalChosen().connect(sigc::mem_fun(*this, &TimerSettingsSheet::chooseGarden));
  pack_start(*gardenDropDown_, false, false);
}

// Finds the whole garden for the chosen id, because the callback takes a Garden. An id that is not
// in the sheet's list is still remembered but not reported.
void TimerSettingsSheet::chooseGarden(const std::string& id) {
  selectedGardenId_ = id;
  for (const Garden& garden : gardens_) {
    if (garden.id == id) {
      if (callbacks_.gardenChanged) callbacks_.gardenChanged(garden);
      return;
    }
  }
}

void TimerSettingsSheet::buildIntervalsTitle() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->get_style_context()->add_class("timer-sheet-title");
  row->pack_start(*makeLabel(tr("Intervals", "间隔设置"), "title-large"), true, true);

  const std::string restore = tr("Restore defaults", "恢复默认");
  restoreButton_.add(*makeIcon(AppIcons::restartAlt, 22));
  restoreButton_.get_style_context()->add_class("image-button");
  restoreButton_.get_style_context()->add_class("timer-restore-button");
  restoreButton_.set_tooltip_text(restore);
  restoreButton_.set_valign(Gtk::ALIGN_CENTER);
  setAccessibleName(restoreButton_, restore);
  restoreButton_.signal_clicked().connect(sigc::mem_fun(*this, &TimerSettingsSheet::restoreDefaults));
  row->pack_end(restoreButton_, false, false);
  pack_start(*row, false, false);
}

// Builds one setting from its table entry and fills rows_[index], whose pointers showValue(),
// restoreDefaults() and the accessors use unchecked. The constructor therefore has to build a row
// for each index.
void TimerSettingsSheet::buildSettingRow(std::size_t index) {
  const TimerSetting& setting = kTimerSettings[index];
  auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  block->get_style_context()->add_class("timer-setting-row");

  auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  const std::string label = timerSettingLabel(setting);
  Row& row = rows_[index];
  row.label = makeLabel(label, "body-large");
  heading->pack_start(*row.label, true, true);
  row.value = makeLabel({}, "label-large");
  row.value->get_style_context()->add_class("timer-setting-value");
  heading->pack_end(*row.value, false, false);
  block->pack_start(*heading, false, false);

  // The formatter lives as long as the slider but keeps only a reference to the setting; that
  // holds because the table has static storage.
  row.slider =
      Gtk::manage(new ValueSlider(setting.minimum, setting.maximum, values_[index],
                                  [&setting](int value) { return timerSettingValueText(setting, value); }));
  setAccessibleName(*row.slider, label);
  // Intermediate values reach just the copy and the label, so the page doesn't save at every step
  // of a movement.
  row.slider->signalChanged().connect([this, index](int value) {
    values_[index] = value;
    showValue(index);
  });
  // Sends the full array, not the one value, so the receiver can replace its own copy as a whole.
  row.slider->signalCommitted().connect([this, index](int value) {
    values_[index] = value;
    showValue(index);
    if (callbacks_.valuesChanged) callbacks_.valuesChanged(values_);
  });
  block->pack_start(*row.slider, false, false);
  pack_start(*block, false, false);
  // The value label was created empty and needs its first text here, before any slider signal.
  showValue(index);
}

void TimerSettingsSheet::buildAutoBreakRow() {
  autoBreakRow_.get_style_context()->add_class("timer-auto-break-row");
  // An event box takes no margin from the stylesheet; the same gap as between the rows above.
  autoBreakRow_.set_margin_top(18);
  // Set before the handler is connected, so the starting state isn't reported as a change.
  autoBreakRow_.setActive(autoBreak_);
  autoBreakRow_.signalToggled().connect([this](bool active) {
    autoBreak_ = active;
    if (callbacks_.autoBreakChanged) callbacks_.autoBreakChanged(active);
  });
  pack_start(autoBreakRow_, false, false);
}

void TimerSettingsSheet::showValue(std::size_t index) {
  rows_[index].value->set_text(timerSettingValueText(kTimerSettings[index], values_[index]));
}

// Replaces the whole copy first, then moves each slider and refreshes its text directly, so the
// labels are right whether or not setValue() signals. The owner gets one explicit report after the
// loop, when all rows agree with the copy.
void TimerSettingsSheet::restoreDefaults() {
  values_ = defaultTimerValues();
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) {
    rows_[i].slider->setValue(values_[i]);
    showValue(i);
  }
  if (callbacks_.valuesChanged) callbacks_.valuesChanged(values_);
}

}  // namespace melliwax
