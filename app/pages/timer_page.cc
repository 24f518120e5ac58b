/*
 * Shows the chosen garden and work length, the day's drops against the goal, and a button that
 * starts a focus interval. Stored settings and gardens are read into members, and the show methods
 * paint the widgets from those members alone, so they can run again at a language change without a
 * new read. The daily figures load separately, after the first frame, and their card stays hidden
 * until then. The settings sheet gets copies and reports back through callbacks, which update the
 * members, repaint and save.
 */
#include "pages/timer_page.h"

#include <glibmm/main.h>

#include <chrono>

#include "l10n/app_localizations.h"
#include "pages/focus_session_page.h"
#include "services/daily_settings_store.h"
#include "utils/unawaited.h"
#include "widgets/modal_sheet.h"
#include "widgets/timer_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr int kPillWidth = 300;
constexpr int kStartWidth = 240;
constexpr int kStartHeight = 56;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// The struct holds references to the shared services, so these have to outlive each page built
// from it.
TimerPageServices TimerPageServices::shared() {
  return {TimerSettingsStore::instance(),
          GardenRepository::instance(),
          StatsRepository::instance(),
          DailySettingsStore::instance().goal(),
          Clock::system(),
          TimerFactory::mainLoop(),
          [](Gtk::Widget& context, const FocusSessionInputs& inputs) {
            // The namespace is spelled out because the plain name would find the struct's own
            // member openFocusPage instead of the free function.
            melliwax::openFocusPage(context, inputs);
          }};
}

TimerPage::TimerPage() : TimerPage(TimerPageServices::shared()) {}

TimerPage::TimerPage(TimerPageServices services) : services_(std::move(services)) {
  installTimerStylesheet();
  get_style_context()->add_class("timer-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.get_style_context()->add_class("timer-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);

  buildPicture();
  buildLabelPill();
  buildDailyGoalCard();
  buildStartButton();
  add(column_);
  show_all_children();

  // Each source refreshes only what depends on it: settings reload the pill, a garden revision
  // reloads the daily figures, and a new goal just repaints the card from the figures at hand. The
  // garden list itself is read again by load() and when the sheet opens.
  connections_ +=
      services_.settings.revision().signalChanged().connect([this](int) { unawaited([this] { load(); }); });
  connections_ += services_.gardens.revision().signalChanged().connect(
      [this](int) { unawaited([this] { loadDaily(); }); });
  connections_ += services_.dailyGoal.signalChanged().connect([this](int) { showDaily(); });
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &TimerPage::showTexts));
  unawaited([this] { load(); });
  loadDailyAfterFirstFrame();
  // A page left open past midnight would keep counting yesterday's drops, so the figures are
  // loaded again when the day changes.
  dayRollover_ = std::make_unique<DayRollover>(services_.timers, services_.clock,
                                               [this] { unawaited([this] { loadDaily(); }); });
}

// Late callbacks test whether their weak pointer has expired, which happens once alive_ itself is
// destroyed. The page therefore has to stay the only lasting owner of that pointer. The draw
// handler is cut off for a page that goes away before its first frame.
TimerPage::~TimerPage() {
  *alive_ = false;
  firstDraw_.disconnect();
}

void TimerPage::buildPicture() {
  picture_.get_style_context()->add_class("timer-hive");
  picture_.set_halign(Gtk::ALIGN_CENTER);
  picture_.set_margin_bottom(20);
  column_.pack_start(picture_, false, false);
}

void TimerPage::buildLabelPill() {
  labelPill_.get_style_context()->add_class("timer-label-pill");
  labelPill_.set_size_request(kPillWidth, -1);
  labelPill_.set_halign(Gtk::ALIGN_CENTER);
  pillRow_.pack_start(gardenIcon_, false, false);
  gardenLabel_.set_xalign(0);
  gardenLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  gardenLabel_.get_style_context()->add_class("label-large");
  gardenLabel_.get_style_context()->add_class("timer-garden-label");
  pillRow_.pack_start(gardenLabel_, true, true);
  pillRow_.pack_start(*makeIcon(AppIcons::timer, 18, "timer-pill-muted"), false, false);
  workDisplay_.get_style_context()->add_class("label-large");
  workDisplay_.get_style_context()->add_class("timer-work-display");
  pillRow_.pack_start(workDisplay_, false, false);
  pillRow_.pack_start(*makeIcon(AppIcons::chevronRight, 20, "timer-pill-muted"), false, false);
  labelPill_.add(pillRow_);
  labelPill_.signal_clicked().connect(sigc::mem_fun(*this, &TimerPage::showTimerSettings));
  column_.pack_start(labelPill_, false, false);
}

void TimerPage::buildDailyGoalCard() {
  dailyGoalCard_.set_size_request(kPillWidth, -1);
  dailyGoalCard_.set_halign(Gtk::ALIGN_CENTER);
  dailyGoalCard_.set_margin_top(16);
  // Keeps the constructor's show_all_children from revealing the card before it has figures;
  // showDaily() shows it explicitly.
  dailyGoalCard_.set_no_show_all(true);
  column_.pack_start(dailyGoalCard_, false, false);
}

void TimerPage::buildStartButton() {
  startButton_.get_style_context()->add_class("filled");
  startButton_.get_style_context()->add_class("timer-start-button");
  startButton_.set_size_request(kStartWidth, kStartHeight);
  startButton_.set_halign(Gtk::ALIGN_CENTER);
  startButton_.set_margin_top(32);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->set_halign(Gtk::ALIGN_CENTER);
  row->pack_start(*makeIcon(AppIcons::playArrow, 24), false, false);
  startLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  startLabel_.get_style_context()->add_class("timer-start-label");
  row->pack_start(startLabel_, false, false);
  startButton_.add(*row);
  startButton_.signal_clicked().connect(sigc::mem_fun(*this, &TimerPage::openFocusSessionPage));
  column_.pack_start(startButton_, false, false);
  showTexts();
}

// Also runs during construction, before anything is loaded: the pill then shows the default work
// length, 25:00, with the fallback garden name and icon, and showDaily() returns at once.
void TimerPage::showTexts() {
  const std::string label = tr("It's Melliwax", "开始采蜜");
  startLabel_.set_text(label);
  setAccessibleName(startButton_, label);
  showSettings();
  showDaily();
}

// values_ holds bare numbers in the order of timerSettings(), so the key is looked up there and
// its index used here. Keys are compared by their text, not by pointer, and an unknown key gives
// 0.
int TimerPage::valueOf(const char* key) const {
  const auto& settings = timerSettings();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (std::string_view(settings[i].key) == key) return values_[i];
  }
  return 0;
}

// Both reads finish before a member changes, so an exception from either leaves the page with its
// former values and gardens.
void TimerPage::load() {
  const StoredSettings stored = services_.settings.read();
  auto gardens = services_.gardens.getAllGardens();
  for (std::size_t i = 0; i < kTimerSettingCount; ++i) {
    const TimerSetting& setting = timerSettings()[i];
    values_[i] = stored.integer(setting.key, setting.defaultValue, setting.minimum, setting.maximum);
  }
  gardens_ = std::move(gardens);
  autoBreak_ = stored.flag(timer_setting::kAutoBreak);
  // Searches gardens_, so it has to come after the new list is in place.
  activeGarden_ = findActiveGarden(stored.text(timer_setting::kActiveGardenId));
  showSettings();
}

// Takes both figures before storing them, so a failed read can't pair new drops with an old
// streak, and the card stays hidden if the first load fails.
void TimerPage::loadDaily() {
  const std::int64_t drops = services_.stats.totalHoneyDrops(services_.clock.now());
  const std::int64_t streak = services_.stats.currentStreak();
  todayDrops_ = drops;
  streak_ = streak;
  dailyLoaded_ = true;
  showDaily();
}

void TimerPage::loadDailyAfterFirstFrame() {
  // The streak reads the history: the window shows first, and the card fills in right after.
  firstDraw_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // Later draws must not load the figures again, so the handler removes itself on its first
        // run.
        firstDraw_.disconnect();
        std::weak_ptr<bool> alive = alive_;
        // The frame is still being drawn here, so the slow read waits for the main loop to be
        // idle. The page may be destroyed in between, hence the weak pointer.
        Glib::signal_idle().connect_once([this, alive] {
          if (!alive.expired()) unawaited([this] { loadDaily(); });
        });
        // False lets the drawing go on to other handlers; the true below places this one after the
        // default handler.
        return false;
      },
      true);
}

// Tries the stored id, then the garden marked as default, then the first in the list. An id whose
// garden no longer exists is treated like no id at all. The result is a copy, so it stays valid
// when gardens_ is replaced, and it is empty only for an empty list.
std::optional<Garden> TimerPage::findActiveGarden(const std::optional<std::string>& id) const {
  if (gardens_.empty()) return std::nullopt;
  if (id) {
    for (const Garden& garden : gardens_) {
      if (garden.id == *id) return garden;
    }
  }
  for (const Garden& garden : gardens_) {
    if (garden.isDefault) return garden;
  }
  return gardens_.front();
}

void TimerPage::showSettings() {
  if (activeGarden_) {
    gardenIcon_.setIcon(activeGarden_->icon.codepoint);
    gardenIcon_.setColor(activeGarden_->iconColor);
  } else {
    gardenIcon_.setIcon(AppIcons::yard);
    gardenIcon_.setColor(Garden::kDefaultIconColor);
  }
  const bool chinese = AppLocalizations::isChinese();
  gardenLabel_.set_text(activeGarden_ ? activeGarden_->displayName(chinese) : tr("My Garden", "万花园"));
  // The work length is padded to two digits and the seconds are fixed text: 5 reads 05:00 and 25
  // reads 25:00.
  workDisplay_.set_text(twoDigits(valueOf(timer_setting::kWorkMinutes)) + ":00");
  // Reads the two labels back, so it has to follow the lines that set them.
  setAccessibleName(labelPill_, gardenLabel_.get_text() + ", " + workDisplay_.get_text());
}

void TimerPage::showDaily() {
  // A goal or language change can arrive before the first load, and the card would then appear
  // with zeros.
  if (!dailyLoaded_) return;
  dailyGoalCard_.update(todayDrops_, services_.dailyGoal.value(), streak_);
  dailyGoalCard_.show();
}

void TimerPage::save(const TimerSettingsStore::Entries& entries) {
  unawaited([this, &entries] { services_.settings.saveAll(entries); });
}

void TimerPage::showTimerSettings() {
  // Read into a local first: if the read throws, the error is reported, the page keeps its old
  // list and no sheet opens.
  std::vector<Garden> gardens;
  try {
    gardens = services_.gardens.getAllGardens();
  } catch (...) {
    reportUncaughtError(std::current_exception());
    return;
  }
  gardens_ = std::move(gardens);
  // Looked up again by id, because the garden may have been changed or removed since the page
  // loaded it.
  activeGarden_ = findActiveGarden(activeGarden_ ? activeGarden_->id : std::nullopt);
  showSettings();

  std::weak_ptr<bool> alive = alive_;
  // The sheet can outlive the page, so each callback checks alive before it touches a member. The
  // member is set and repainted before the save, so the page shows the choice without waiting for
  // a reload.
  TimerSettingsSheetCallbacks callbacks{
      .autoBreakChanged =
          [this, alive](bool on) {
            if (alive.expired()) return;
            autoBreak_ = on;
            save({{timer_setting::kAutoBreak, on ? "1" : "0"}});
          },
      .gardenChanged =
          [this, alive](const Garden& garden) {
            if (alive.expired()) return;
            activeGarden_ = garden;
            showSettings();
            save({{timer_setting::kActiveGardenId, garden.id.value_or("")}});
          },
      .valuesChanged =
          [this, alive](const TimerValues& values) {
            if (alive.expired()) return;
            values_ = values;
            showSettings();
            // All settings are written, even if one slider moved; values and keys are matched by
            // index.
            TimerSettingsStore::Entries entries;
            for (std::size_t i = 0; i < kTimerSettingCount; ++i)
              entries.emplace_back(timerSettings()[i].key, std::to_string(values[i]));
            save(entries);
          },
  };
  showModalSheet(*this,
                 std::make_unique<TimerSettingsSheet>(values_, gardens_,
                                                      activeGarden_ ? activeGarden_->id : std::nullopt,
                                                      autoBreak_, std::move(callbacks)),
                 {}, SheetOptions{.dragHandle = true, .scrollControlled = true});
}

// Gathers the current members into one set of inputs. Without an active garden the garden id keeps
// its initial value, and without an opener in the services the button does nothing.
void TimerPage::openFocusSessionPage() {
  FocusSessionInputs inputs;
  inputs.workMinutes = valueOf(timer_setting::kWorkMinutes);
  inputs.shortBreakMinutes = valueOf(timer_setting::kShortBreakMinutes);
  inputs.longBreakMinutes = valueOf(timer_setting::kLongBreakMinutes);
  inputs.longBreakAfter = valueOf(timer_setting::kLongBreakAfter);
  inputs.autoBreak = autoBreak_;
  if (activeGarden_) inputs.gardenId = activeGarden_->id;
  if (services_.openFocusPage) services_.openFocusPage(*this, inputs);
}

}  // namespace melliwax
