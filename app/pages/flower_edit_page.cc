/*
 * Builds the form that makes or edits one flower and hands the result back through the Navigator.
 * The constructor fills the state (`gardenId_`, `scheduledDate_`, `estimate_`) and lays out the
 * widgets; `showTexts` then writes their words, and does so again at a language change. Drop-down
 * choices and date answers change the state, and `submit` turns the state and the title text into
 * a `Flower`. `pickDate` opens a sheet that may lead on to a date picker; both answer through
 * lambdas that test `alive_` before they touch the page.
 */
#include "pages/flower_edit_page.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "pages/flower_date_sheet.h"
#include "pages/flower_dates.h"
#include "pages/flower_stylesheet.h"
#include "pages/garden_drop_down.h"
#include "widgets/app_icons.h"
#include "widgets/date_picker.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

using namespace std::chrono;

constexpr int kFormWidth = 480;

// The ids are plain decimal numbers, "1" to "7"; `buildEstimateRow` selects an entry by that id
// and reads a choice back from it.
std::vector<DropDownEntry> estimateEntries() {
  std::vector<DropDownEntry> entries;
  for (int n = 1; n <= FlowerEditPage::kMaxEstimate; ++n)
    entries.push_back({.id = std::to_string(n), .text = std::to_string(n)});
  return entries;
}

// Stored estimates outside 1..7 (older versions, other devices) show as the nearest allowed one,
// so the page never offers or returns one it could not have chosen.
int allowedEstimate(std::int64_t estimate) {
  // Clamps in 64 bits before the cast, so a huge stored value cannot wrap into the range: 0 gives
  // 1, 5 stays 5 and 5000000000 gives 7.
  return static_cast<int>(std::clamp<std::int64_t>(estimate, 1, FlowerEditPage::kMaxEstimate));
}

// The iterators step by character, not by byte, so multi-byte spaces such as U+3000 are cut too.
// In a text of spaces only, the first loop brings `begin` to `end`, the second stops at once and
// the result is empty, which `submit` relies on.
Glib::ustring trimmed(const Glib::ustring& text) {
  auto begin = text.begin();
  auto end = text.end();
  while (begin != end && g_unichar_isspace(*begin)) ++begin;
  while (end != begin && g_unichar_isspace(*std::prev(end))) --end;
  return Glib::ustring(begin, end);
}

// An edited flower keeps its own garden even when `gardens` does not list it. A new one takes the
// first garden's id; with no gardens, or a first garden without an id, the result is an empty
// string.
std::string initialGardenId(const std::vector<Garden>& gardens, const std::optional<Flower>& flower) {
  if (flower) return flower->gardenId;
  if (gardens.empty()) return {};
  return gardens.front().id.value_or("");
}

}  // namespace

FlowerEditPage::FlowerEditPage(std::vector<Garden> gardens, std::optional<Flower> flower)
    : FlowerEditPage(std::move(gardens), std::move(flower), Clock::system()) {}

// The initialisers read the members `gardens_` and `flower_`, because the parameters have been
// moved from by then. Both must stay declared before `gardenId_` and `estimate_`, since members
// are initialised in declaration order. `clock_` is a reference, so the clock must outlive the
// page.
FlowerEditPage::FlowerEditPage(std::vector<Garden> gardens, std::optional<Flower> flower, const Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      gardens_(std::move(gardens)),
      flower_(std::move(flower)),
      clock_(clock),
      gardenId_(initialGardenId(gardens_, flower_)),
      estimate_(flower_ ? allowedEstimate(flower_->estimatedPomodoros) : 1),
      form_(kFormWidth),
      estimateDropDown_(tr("Estimated pomodoros", "预计番茄数"), estimateEntries()) {
  installFlowerStylesheet();
  get_style_context()->add_class("flower-page");
  // A flower without a date is planned for today unless the user says otherwise.
  scheduledDate_ = flower_ && flower_->scheduledDate ? localDateOf(*flower_->scheduledDate) : today();

  save_.get_style_context()->add_class("text-button");
  save_.get_style_context()->add_class("flower-save-button");
  save_.signal_clicked().connect(sigc::mem_fun(*this, &FlowerEditPage::submit));
  bar_.setAction(save_);
  pack_start(bar_, false, false);

  form_.get_style_context()->add_class("flower-form");
  form_.set_halign(Gtk::ALIGN_CENTER);
  // The builders append to `form_` as they run, so the order of these calls is the order on
  // screen.
  buildTitleField();
  buildGardenSection();
  buildDateRow();
  buildEstimateRow();
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(form_);
  pack_start(scroller_, true, true);

  // Has to follow the builders: it tests `offersGarden_`, which `buildGardenSection` sets, and
  // creates the garden drop-down inside the holder packed there.
  showTexts();
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &FlowerEditPage::showTexts));
  show_all_children();
}

// Callbacks still waiting hold their own copy of the shared pointer, so the flag can be read after
// the page's members are gone.
FlowerEditPage::~FlowerEditPage() { *alive_ = false; }

// Reads the clock at each call, so the answer moves on when the page stays open past midnight.
year_month_day FlowerEditPage::today() const { return localDateOf(clock_.now()); }

Gtk::Label& FlowerEditPage::caption(Gtk::Label& label) {
  label.set_xalign(0);
  label.get_style_context()->add_class("label-large");
  label.get_style_context()->add_class("flower-form-caption");
  form_.pack_start(label, false, false);
  return label;
}

void FlowerEditPage::buildTitleField() {
  caption(titleCaption_);
  // Set here and not in `showTexts`, so that a language change keeps what the user has typed.
  titleField_.set_text(flower_ ? flower_->title : "");
  titleField_.get_style_context()->add_class("flower-title-field");
  titleField_.signal_activate().connect(sigc::mem_fun(*this, &FlowerEditPage::submit));
  form_.pack_start(titleField_, false, false);
}

void FlowerEditPage::buildGardenSection() {
  // A new flower opened for one garden goes there without asking.
  if (gardens_.size() <= 1 && !flower_) return;
  // While this stays false, `showTexts` makes no drop-down and `gardenDropDown()` returns null.
  offersGarden_ = true;
  caption(gardenCaption_);
  // The holder keeps the place between title and date, so a drop-down rebuilt later lands there
  // and not at the end of the form.
  form_.pack_start(gardenHolder_, false, false);
}

// The drop-down takes its translated name when it is constructed, so a new language needs a new
// one. `gardenId_` carries the user's choice over.
void FlowerEditPage::buildGardenDropDown() {
  if (gardenDropDown_) gardenHolder_.remove(*gardenDropDown_);
  gardenDropDown_ = std::make_unique<IconDropDown>(tr("Garden", "花园"), gardenDropDownEntries(gardens_));
  // An edited flower whose garden is not offered shows no choice and keeps its garden.
  gardenDropDown_->select(gardenId_);
  gardenDropDown_->signalChosen().connect([this](const std::string& id) { gardenId_ = id; });
  gardenHolder_.pack_start(*gardenDropDown_, false, false);
  // `show_all_children` runs once, in the constructor; a drop-down made after that has to be shown
  // by itself.
  gardenDropDown_->show();
}

void FlowerEditPage::buildDateRow() {
  caption(dateCaption_);
  // Drawn as a field like the drop-downs beside it.
  dateRow_.get_style_context()->add_class("kit-drop-down");
  auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  line->pack_start(*makeIcon(AppIcons::calendarToday, 22, "flower-date-icon"), false, false);
  dateLabel_.set_xalign(0);
  dateLabel_.get_style_context()->add_class("body-large");
  line->pack_start(dateLabel_, true, true);
  line->pack_start(*makeIcon(AppIcons::chevronRight, 22, "kit-muted"), false, false);
  dateRow_.add(*line);
  dateRow_.signal_clicked().connect(sigc::mem_fun(*this, &FlowerEditPage::pickDate));
  form_.pack_start(dateRow_, false, false);
}

void FlowerEditPage::buildEstimateRow() {
  estimateRow_.get_style_context()->add_class("flower-estimate-row");
  estimateLabel_.set_xalign(0);
  estimateLabel_.set_line_wrap(true);
  estimateLabel_.get_style_context()->add_class("body-large");
  estimateRow_.pack_start(estimateLabel_, true, true);
  estimateDropDown_.get_style_context()->add_class("flower-estimate-drop-down");
  estimateDropDown_.select(std::to_string(estimate_));
  // The ids come from `estimateEntries`, so `std::stoi` is given digits; an empty id, on which it
  // would throw, counts as 1.
  estimateDropDown_.signalChosen().connect(
      [this](const std::string& id) { estimate_ = allowedEstimate(id.empty() ? 1 : std::stoi(id)); });
  estimateDropDown_.set_valign(Gtk::ALIGN_CENTER);
  // Its field expands inside; the row gives the spare width to the label, not to the field.
  estimateDropDown_.set_hexpand(false);
  estimateRow_.pack_start(estimateDropDown_, false, false);
  form_.pack_start(estimateRow_, false, false);

  note_.set_xalign(0);
  note_.set_line_wrap(true);
  note_.get_style_context()->add_class("body-small");
  note_.get_style_context()->add_class("kit-muted");
  note_.get_style_context()->add_class("flower-estimate-note");
  form_.pack_start(note_, false, false);
}

void FlowerEditPage::showTexts() {
  bar_.setTitle(flower_ ? tr("Edit Flower", "编辑花朵") : tr("Add Flower", "添加花朵"));
  bar_.showTexts();
  save_.set_label(tr("Save", "保存"));
  setAccessibleName(save_, save_.get_label());
  titleCaption_.set_text(tr("Flower / Task", "花朵 / 任务"));
  titleField_.set_placeholder_text(tr("e.g. Write Project Proposal", "例如：写项目提案"));
  setAccessibleName(titleField_, titleCaption_.get_text());
  if (offersGarden_) {
    gardenCaption_.set_text(tr("Garden", "花园"));
    buildGardenDropDown();
  }
  dateCaption_.set_text(tr("Date", "日期"));
  estimateLabel_.set_text(tr("Estimated pomodoros", "预计番茄数"));
  setAccessibleName(estimateDropDown_, estimateLabel_.get_text());
  note_.set_text(tr("One flower holds up to 7 pomodoros. Split larger tasks into multiple flowers.",
                    "一朵花最多容纳 7 个番茄。更大的任务请拆分成多朵花。"));
  // Comes after the date caption is set, because `showDate` builds the row's accessible name from
  // that caption.
  showDate();
}

void FlowerEditPage::showDate() {
  dateLabel_.set_text(flowerDateLabel(scheduledDate_, today()));
  setAccessibleName(dateRow_, dateCaption_.get_text() + ": " + dateLabel_.get_text());
}

void FlowerEditPage::pickDate() {
  // One reading of today serves both the sheet and its answer: opened on 2025/3/7, tomorrow means
  // 2025/3/8 even when the answer comes after midnight.
  const year_month_day now = today();
  showFlowerDateSheet(*this, now, [this, alive = alive_, now](std::optional<FlowerDateChoice> choice) {
    if (!choice || !*alive) return;
    switch (*choice) {
      case FlowerDateChoice::today:
        scheduledDate_ = now;
        break;
      case FlowerDateChoice::tomorrow:
        // The sum goes through a count of days, which carries over month and year ends: 2025/12/31
        // gives 2026/1/1.
        scheduledDate_ = year_month_day{sys_days(now) + days(1)};
        break;
      case FlowerDateChoice::noDate:
        scheduledDate_.reset();
        break;
      case FlowerDateChoice::custom:
        pickCustomDate();
        // Leaves without `showDate`, since the picker's own callback shows the date once one is
        // picked.
        return;
    }
    showDate();
  });
}

void FlowerEditPage::pickCustomDate() {
  const year_month_day now = today();
  // The range runs to the end of the next calendar year: from 2025/3/7 the last day offered is
  // 2026/12/31.
  const year_month_day last = (now.year() + years(1)) / December / 31;
  // An overdue flower starts at today: the calendar starts a day before its range at its first.
  showDatePicker(*this, scheduledDate_.value_or(now), now, last, now,
                 [this, alive = alive_](std::optional<year_month_day> picked) {
                   if (!picked || !*alive) return;
                   scheduledDate_ = *picked;
                   showDate();
                 });
}

void FlowerEditPage::submit() {
  const Glib::ustring title = trimmed(titleField_.get_text());
  if (title.empty()) return;
  Flower result;
  // The form has no fields for these values, so an edit copies them from the flower it was given;
  // otherwise Save would lose the id and the progress. A new flower leaves them at the `Flower`
  // defaults.
  if (flower_) {
    result.id = flower_->id;
    result.completedPomodoros = flower_->completedPomodoros;
    result.isCompleted = flower_->isCompleted;
    result.createdAt = flower_->createdAt;
  }
  result.gardenId = gardenId_;
  result.title = title;
  result.estimatedPomodoros = estimate_;
  // Only the day counts: a stored 15:30 on 2025/3/7 was cut to its date in the constructor and
  // goes back as the local midnight starting that day.
  if (scheduledDate_) result.scheduledDate = localMidnightOf(*scheduledDate_);
  Navigator::of(*this).pop(result);
}

bool FlowerEditPage::on_focus(Gtk::DirectionType direction) {
  // The title field takes the keyboard when the page comes in, ahead of the bar's buttons;
  // after that Tab goes round in the usual order.
  if (!focusGiven_ && get_focus_child() == nullptr) {
    focusGiven_ = true;
    // Selecting the text would let the first key typed replace the whole title of an edited
    // flower.
    titleField_.grab_focus_without_selecting();
    return true;
  }
  return Gtk::Box::on_focus(direction);
}

bool FlowerEditPage::on_key_press_event(GdkEventKey* event) {
  // A key press travels up from the focused widget, so an Escape that a child has used does not
  // close the page.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  Navigator::of(*this).pop();
  return true;
}

void showFlowerEditPage(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                        std::function<void(std::optional<Flower>)> done) {
  showFlowerEditPage(context, std::move(gardens), std::move(flower), std::move(done), Clock::system());
}

void showFlowerEditPage(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                        std::function<void(std::optional<Flower>)> done, const Clock& clock) {
  // The navigator owns the page from here on, so the caller gets the flower through `done` and not
  // as a return value.
  Navigator::of(context).push(std::make_unique<FlowerEditPage>(std::move(gardens), std::move(flower), clock),
                              resultOf<Flower>(std::move(done)));
}

}  // namespace melliwax
