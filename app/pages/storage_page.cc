/*
 * Loads the figures of the selected day and its week into a snapshot and draws the whole page from
 * it. The constructor builds the widgets once without texts; load() then reads a snapshot, and
 * show() fills in every text and figure. Selecting a day, changed garden data, a new calendar day
 * and a saved assignment all lead to load(), while a change of language only repeats show().
 * today_ and selectedDay_ are kept as starts of local days so that they can be compared directly.
 */
#include "pages/storage_page.h"

#include <gtkmm/separator.h>

#include <chrono>
#include <numeric>

#include "l10n/app_localizations.h"
#include "pages/storage_texts.h"
#include "pages/weekly_report_page.h"
#include "utils/duration_format.h"
#include "utils/local_time.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/storage_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr std::uint32_t kHoneyColor = 0xFFF2B600;
constexpr std::uint32_t kGardenColor = 0xFF4CAF50;
constexpr std::uint32_t kSpilledColor = 0xFFE8833A;
constexpr int kColumnWidth = 560;

// Returns the button it was given, so that it can be packed in the same expression; ownership
// stays with the caller.
Gtk::Button& iconButton(Gtk::Button& button, char32_t icon) {
  button.get_style_context()->add_class("image-button");
  button.get_style_context()->add_class("storage-week-button");
  button.add(*makeIcon(icon, 24));
  return button;
}

}  // namespace

StoragePageServices StoragePageServices::shared() {
  return {StatsRepository::instance(),
          GardenRepository::instance(),
          Clock::system(),
          TimerFactory::mainLoop(),
          [](Gtk::Widget& context, std::vector<Flower> flowers, std::vector<Garden> gardens,
             std::optional<std::string> flowerId, std::optional<std::string> gardenId,
             std::function<void(std::optional<HarvestAssignment>)> done) {
            showHarvestAssignmentSheet(context, std::move(flowers), std::move(gardens), std::move(flowerId),
                                       std::move(gardenId), std::move(done));
          },
          [](Gtk::Widget& context) { WeeklyReportPage::open(context); }};
}

StoragePage::StoragePage() : StoragePage(StoragePageServices::shared()) {}

// The initialisers rely on the order of the members in the class: services_ gives the clock for
// today_, and today_ gives the first selectedDay_.
StoragePage::StoragePage(StoragePageServices services)
    : services_(std::move(services)),
      today_(startOfLocalDay(services_.clock.now())),
      selectedDay_(today_),
      honeyItem_(AppIcons::waterDrop, kHoneyColor),
      gardensItem_(AppIcons::localFlorist, kGardenColor),
      spilledItem_(AppIcons::waves, kSpilledColor) {
  installStorageStylesheet();
  get_style_context()->add_class("storage-page");
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  add(spinner_, "loading");

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.get_style_context()->add_class("storage-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_size_request(kColumnWidth, -1);
  buildDateSelector();
  buildReportEntry();
  buildOverviewCard();
  peakCard_.set_hexpand(true);
  column_.pack_start(peakCard_, false, false);
  buildHarvestCard();
  buildWeeklyCard();
  scroller_.add(column_);
  add(scroller_, "content");
  // Must come before set_visible_child(), because Gtk::Stack switches only to a child that is
  // itself visible.
  show_all_children();
  set_visible_child(spinner_);

  connections_ += services_.gardens.revision().signalChanged().connect([this](int) { onDataChanged(); });
  connections_ += AppLocalizations::signalChanged().connect([this] {
    // Before the first load there are no figures to draw, and that load ends in show() with the
    // language then active.
    if (!loading_) show();
  });
  lifecycle_ = std::make_unique<WindowLifecycle>(*this, [this](bool resumed) {
    // The day may have changed while the window was away; on the same day syncToday() does
    // nothing.
    if (resumed) syncToday();
  });
  dayRollover_ = std::make_unique<DayRollover>(services_.timers, services_.clock, [this] { syncToday(); });
  unawaited([this] { load(); });
}

StoragePage::~StoragePage() { *alive_ = false; }

// Cards appear in the column in the order of these calls. parts_ owns each card, and the returned
// reference stays valid when the vector grows, since only the pointers move. The cast back is
// sound because the last element was created as a Gtk::Box just above.
Gtk::Box& StoragePage::addCard(const char* cssClass) {
  auto card = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class("storage-card");
  card->get_style_context()->add_class(cssClass);
  column_.pack_start(*card, false, false);
  parts_.push_back(std::move(card));
  return static_cast<Gtk::Box&>(*parts_.back());
}

void StoragePage::buildDateSelector() {
  Gtk::Box& card = addCard("storage-date-card");
  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  monthTitle_.set_xalign(0);
  monthTitle_.get_style_context()->add_class("title-large");
  monthTitle_.get_style_context()->add_class("storage-month-title");
  header->pack_start(monthTitle_, true, true);
  header->pack_start(iconButton(previousWeek_, AppIcons::chevronLeft), false, false);
  header->pack_start(iconButton(nextWeek_, AppIcons::chevronRight), false, false);
  previousWeek_.signal_clicked().connect([this] { shiftWeek(-7); });
  nextWeek_.signal_clicked().connect([this] { shiftWeek(7); });
  card.pack_start(*header, false, false);

  auto* days = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  days->set_homogeneous(true);
  for (std::size_t i = 0; i < dayCells_.size(); ++i) {
    days->pack_start(dayCells_[i], true, true);
    // The date is worked out at the click, not here, because cell i stands for another date after
    // each change of week. With Wednesday the 14th selected, the week starts on Monday the 12th,
    // so cell 4 selects Friday the 16th.
    dayCells_[i].signal_clicked().connect(
        [this, i] { selectDate(addLocalDays(storageWeekStart(selectedDay_), static_cast<int>(i))); });
  }
  card.pack_start(*days, false, false);
}

void StoragePage::buildReportEntry() {
  reportEntry_.get_style_context()->add_class("storage-report-entry");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
  row->pack_start(*makeIcon(AppIcons::insights, 28), false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  reportTitle_.set_xalign(0);
  reportTitle_.get_style_context()->add_class("storage-report-title");
  reportSubtitle_.set_xalign(0);
  reportSubtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Together with ellipsizing, this keeps a long subtitle from widening the row: the label asks
  // for little width and fills what the row gives it.
  reportSubtitle_.set_max_width_chars(1);
  reportSubtitle_.get_style_context()->add_class("body-small");
  texts->pack_start(reportTitle_, false, false);
  texts->pack_start(reportSubtitle_, false, false);
  row->pack_start(*texts, true, true);
  row->pack_start(*makeIcon(AppIcons::chevronRight, 24), false, false);
  reportEntry_.add(*row);
  reportEntry_.signal_clicked().connect([this] {
    // An empty std::function would throw when called, so services built without this action leave
    // the click without effect.
    if (services_.openWeeklyReport) services_.openWeeklyReport(*this);
  });
  column_.pack_start(reportEntry_, false, false);
}

void StoragePage::buildOverviewCard() {
  Gtk::Box& card = addCard("storage-overview-card");
  card.pack_start(focusCard_, false, false);
  auto* flowers = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  flowers->pack_start(*makeIcon(AppIcons::eco, 20, "storage-flower-icon"), false, false);
  flowersLabel_.set_xalign(0);
  flowersLabel_.get_style_context()->add_class("label-large");
  flowersLabel_.get_style_context()->add_class("storage-caps-label");
  flowers->pack_start(flowersLabel_, true, true);
  flowersCount_.get_style_context()->add_class("title-large");
  flowers->pack_start(flowersCount_, false, false);
  card.pack_start(*flowers, false, false);
  card.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
  auto* stats = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  stats->set_homogeneous(true);
  stats->pack_start(honeyItem_, true, true);
  stats->pack_start(gardensItem_, true, true);
  stats->pack_start(spilledItem_, true, true);
  card.pack_start(*stats, false, false);
}

void StoragePage::buildHarvestCard() {
  Gtk::Box& card = addCard("storage-harvest-card");
  harvestTitle_.set_xalign(0);
  harvestTitle_.get_style_context()->add_class("title-large");
  card.pack_start(harvestTitle_, false, false);
  harvestEmpty_.set_xalign(0);
  harvestEmpty_.set_line_wrap(true);
  // Keeps show_all_children() from revealing the text; showHarvests() alone decides whether it is
  // visible.
  harvestEmpty_.set_no_show_all(true);
  harvestEmpty_.get_style_context()->add_class("storage-muted");
  card.pack_start(harvestEmpty_, false, false);
  card.pack_start(harvestList_, false, false);
}

void StoragePage::buildWeeklyCard() {
  Gtk::Box& card = addCard("storage-weekly-card");
  weekTitle_.set_xalign(0);
  weekTitle_.get_style_context()->add_class("title-large");
  card.pack_start(weekTitle_, false, false);
  auto* total = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  total->pack_start(*makeIcon(AppIcons::schedule, 18, "storage-muted"), false, false);
  weekTotal_.get_style_context()->add_class("storage-muted");
  total->pack_start(weekTotal_, false, false);
  card.pack_start(*total, false, false);
  chart_.set_margin_top(8);
  card.pack_start(chart_, false, false);
}

// Each call takes a new number, and only the latest may publish its result. If load 1 is still
// reading when a change starts load 2, load 1 finds 1 against 2 and returns without touching
// snapshot_. If the read throws, the earlier snapshot stays in place, and on a first load the
// spinner stays too.
void StoragePage::load() {
  const int generation = ++loadGeneration_;
  // Copied, so that the day and its week start belong together even if the selection changes
  // during the read.
  const TimePoint day = selectedDay_;
  StorageSnapshot snapshot =
      StorageSnapshot::read(services_.stats, services_.gardens, day, storageWeekStart(day));
  // A newer load (started from a change signalled while this one read) has the last word.
  if (generation != loadGeneration_) return;
  snapshot_ = std::move(snapshot);
  // Cleared before the page is drawn; from here on a change of language redraws it too.
  loading_ = false;
  show();
  set_visible_child(scroller_);
}

void StoragePage::selectDate(TimePoint day) {
  // Any time of day is accepted, but the start of the day is stored, because the selected cell and
  // the "today" case are found by equality.
  selectedDay_ = startOfLocalDay(day);
  unawaited([this] { load(); });
}

void StoragePage::shiftWeek(int days) {
  selectedDay_ = addLocalDays(selectedDay_, days);
  unawaited([this] { load(); });
}

// Returns true when the day has changed, which also means that a load has been started. Otherwise
// nothing is touched.
bool StoragePage::syncToday() {
  const TimePoint now = startOfLocalDay(services_.clock.now());
  if (now == today_) return false;
  // Has to run before today_ is replaced, as it compares with the old day. If today_ moves from
  // the 14th to the 15th, a selection on the 14th moves along, while one on the 12th stays.
  if (selectedDay_ == today_) selectedDay_ = now;
  today_ = now;
  unawaited([this] { load(); });
  return true;
}

void StoragePage::onDataChanged() {
  // A new day already starts a load in syncToday(), so a second one is started only when the day
  // is unchanged.
  if (!syncToday()) unawaited([this] { load(); });
}

void StoragePage::editHarvest(const FocusSession& session) {
  // A session without an id cannot be named to the repository, so no sheet is opened for it.
  if (!session.id || !services_.assignHarvest) return;
  // The callback holds only a weak pointer, which expires with the page's alive_ member and so
  // tells whether `this` may still be used.
  std::weak_ptr<bool> alive = alive_;
  // Copied because `session` may belong to a list entry's click handler, and a reload while the
  // sheet is open destroys that entry.
  const std::string sessionId = *session.id;
  // Taken out of services_ so that the callback can reach the repository without the page; the
  // repository must outlive the sheet.
  GardenRepository& gardens = services_.gardens;
  services_.assignHarvest(*this, snapshot_.flowers, snapshot_.gardens, session.flowerId, session.gardenId,
                          [this, alive, sessionId, &gardens](std::optional<HarvestAssignment> assignment) {
                            // No value means that nothing was chosen, so the harvest keeps its
                            // garden and flower.
                            if (!assignment) return;
                            // Captures by reference, so the work must be finished by the time
                            // unawaited() returns.
                            unawaited([&] {
                              gardens.assignSession(sessionId, assignment->gardenId, assignment->flowerId);
                              // The assignment is saved even if the page has gone; only the reload
                              // needs the page.
                              if (!alive.expired()) load();
                            });
                          });
}

// Hides Gtk::Widget::show(), so an unqualified show() in this class redraws the figures. It reads
// only snapshot_ and the two days, never the repositories, and can therefore be repeated at any
// time after a load.
void StoragePage::show() {
  showDateSelector();
  const std::string unit = tr(" min", " 分钟");
  const AppLanguage language = AppLocalizations::active();
  reportTitle_.set_text(tr("Weekly report", "本周报告"));
  reportSubtitle_.set_text(tr("See how much honey this week brought", "看看这一周采了多少蜜"));
  setAccessibleName(reportEntry_, reportTitle_.get_text());

  focusCard_.set(storageFocusLabel(selectedDay_, today_),
                 formatDuration(language, static_cast<int>(snapshot_.dayFocusMinutes)));
  flowersLabel_.set_text(storageFlowersLabel(selectedDay_, today_));
  flowersCount_.set_text(std::to_string(snapshot_.flowersPlanted));
  honeyItem_.set(snapshot_.totalHoneyDrops, tr("drops", "滴"), tr("Total Honey", "蜂蜜总数"));
  gardensItem_.set(snapshot_.gardensVisited, tr("locations", "处"), tr("Gardens Visited", "到访花园"));
  spilledItem_.set(snapshot_.interruptedSessions, tr("drops", "滴"), tr("Spilled Nectar", "花蜜洒落"));

  // Tests whether there is an hour, not its value, so a peak at hour 0 is still shown.
  if (snapshot_.peakFocusHour) {
    peakCard_.set(tr("Peak Focus", "专注高峰"), storageDayPeriod(*snapshot_.peakFocusHour),
                  storageHourRange(*snapshot_.peakFocusHour));
  } else {
    peakCard_.set(tr("Peak Focus", "专注高峰"), tr("No focus yet", "暂无专注"),
                  tr("Complete a session to see your peak hour", "完成一次专注以查看高峰时段"));
  }

  showHarvests();

  weekTitle_.set_text(tr("Weekly Hive Collection", "本周蜂巢收集"));
  // The 64-bit start value makes std::accumulate add in 64 bits; a plain 0 would add in int.
  // Minutes of 25, 50, 0, 0, 30, 0, 0 give 105.
  const std::int64_t weekTotal =
      std::accumulate(snapshot_.weekMinutes.begin(), snapshot_.weekMinutes.end(), std::int64_t{0});
  weekTotal_.set_text(formatDuration(language, static_cast<int>(weekTotal)));
  std::array<std::string, 7> weekdays;
  for (int i = 0; i < 7; ++i) weekdays[static_cast<std::size_t>(i)] = storageWeekdayName(i);
  chart_.setWeek(snapshot_.weekMinutes, storageWeekdayIndex(selectedDay_), weekdays, unit);
}

void StoragePage::showDateSelector() {
  monthTitle_.set_text(storageMonthTitle(selectedDay_));
  const TimePoint weekStart = storageWeekStart(selectedDay_);
  // Off while the selected week is the current one. With today on Wednesday the 14th and Monday
  // the 12th selected, both weeks start on the 12th, so the button is disabled.
  nextWeek_.set_sensitive(weekStart != storageWeekStart(today_));
  setAccessibleName(previousWeek_, tr("Previous week", "上一周"));
  setAccessibleName(nextWeek_, tr("Next week", "下一周"));
  previousWeek_.set_tooltip_text(tr("Previous week", "上一周"));
  nextWeek_.set_tooltip_text(tr("Next week", "下一周"));
  for (int i = 0; i < 7; ++i) {
    const TimePoint day = addLocalDays(weekStart, i);
    const auto local = LocalTime::of(day);
    // The first flag is true up to and including today, the second for the selected day alone. The
    // last text adds month and day to the weekday name, as in "5/14".
    dayCells_[static_cast<std::size_t>(i)].setDay(
        storageWeekdayName(i), local.day, day <= today_, day == selectedDay_,
        storageWeekdayName(i) + " " + std::to_string(local.month) + "/" + std::to_string(local.day));
  }
}

void StoragePage::showHarvests() {
  harvestTitle_.set_text(tr("Focus Harvest", "专注收获"));
  harvestEmpty_.set_text(tr("No harvests yet. Complete a focus session!", "还没有收获。完成一次专注吧！"));
  harvestEmpty_.set_visible(snapshot_.recentSessions.empty());
  // The entries are taken out of the box before clear() destroys them, then rebuilt from the
  // current snapshot.
  for (auto& entry : harvestEntries_) harvestList_.remove(*entry);
  harvestEntries_.clear();
  // Read once, so that all entries describe their times against the same moment.
  const TimePoint now = services_.clock.now();
  const std::size_t count = snapshot_.recentSessions.size();
  for (std::size_t i = 0; i < count; ++i) {
    const FocusSession& session = snapshot_.recentSessions[i];
    // The two flags mark the first and the last entry; a single harvest gets both.
    auto entry = std::make_unique<StorageHarvestEntry>(storageHarvestTime(session.completedAt, now),
                                                       gardenLabel(session.gardenId),
                                                       flowerTitle(session.flowerId), i == 0, i + 1 == count);
    // The session is captured by value: the next load replaces snapshot_, and a reference into its
    // list would dangle.
    entry->signal_clicked().connect([this, session] { editHarvest(session); });
    entry->show_all();
    harvestList_.pack_start(*entry, false, false);
    harvestEntries_.push_back(std::move(entry));
  }
}

// The pointers stay owned by the page and are valid only until the next showHarvests(), which a
// load or a change of language brings.
std::vector<StorageHarvestEntry*> StoragePage::harvestEntries() const {
  std::vector<StorageHarvestEntry*> entries;
  for (const auto& entry : harvestEntries_) entries.push_back(entry.get());
  return entries;
}

// Looks the garden up in the loaded snapshot, without a query; an id that matches none of its
// gardens gets the general label.
std::string StoragePage::gardenLabel(const std::optional<std::string>& gardenId) const {
  const std::string id = gardenId.value_or("");
  for (const Garden& garden : snapshot_.gardens) {
    if (garden.id && *garden.id == id) return garden.displayName(AppLocalizations::isChinese());
  }
  return tr("Focus Session", "专注会话");
}

// Unlike gardenLabel() there is no substitute text: a session without a flower and a flower
// missing from the snapshot both give no title.
std::optional<std::string> StoragePage::flowerTitle(const std::optional<std::string>& flowerId) const {
  if (!flowerId) return std::nullopt;
  for (const Flower& flower : snapshot_.flowers) {
    if (flower.id && *flower.id == *flowerId) return flower.title;
  }
  return std::nullopt;
}

}  // namespace melliwax
