/*
 * Shows the gardens as reorderable cards below two flower counters, with a button for planting a
 * new one. A change in the repository queues one idle reload through onDataChanged();
 * loadGardens() then reads everything again, rebuilds the cards if the gardens differ and
 * refreshes the counters. Detail, flower list and planting pages are pushed on the Navigator, and
 * their results lead back into this page. Such a result may arrive after the page is destroyed, so
 * those callbacks share the alive_ flag and test it before touching the page.
 */
#include "pages/garden_page.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "l10n/app_localizations.h"
#include "pages/flower_list_page.h"
#include "pages/garden_detail_page.h"
#include "pages/garden_stylesheet.h"
#include "pages/plant_garden_page.h"
#include "services/analytics_service.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

GardenPageServices GardenPageServices::shared() {
  return {GardenRepository::instance(), [] { AnalyticsService::instance().logGardenCreated(); }};
}

GardenPage::GardenPage() : GardenPage(GardenPageServices::shared()) {}

GardenPage::GardenPage(GardenPageServices services) : services_(std::move(services)) {
  installGardenStylesheet();
  get_style_context()->add_class("garden-page");

  progress_.setValue(std::nullopt);
  progress_.set_halign(Gtk::ALIGN_CENTER);
  progress_.set_valign(Gtk::ALIGN_CENTER);
  stack_.add(progress_, "loading");

  column_.get_style_context()->add_class("garden-list-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  buildEntries();
  list_.set_margin_top(20);
  list_.signalReorder().connect(sigc::mem_fun(*this, &GardenPage::onReorder));
  column_.pack_start(list_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  stack_.add(scroller_, "gardens");
  add(stack_);
  buildPlantButton();
  showTexts();
  show_all_children();
  // Comes after show_all_children(), since a Gtk::Stack switches only to a child that is itself
  // visible.
  stack_.set_visible_child(progress_);

  connections_ += services_.gardens.revision().signalChanged().connect([this](int) { onDataChanged(); });
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &GardenPage::showTexts));
  // The first load runs once the page is up, so its first frame shows the progress ring.
  onDataChanged();
}

GardenPage::~GardenPage() {
  *alive_ = false;
  // The queued reload captures this, so it must not run after destruction. Callbacks handed to the
  // Navigator are not disconnected here; they find the alive_ flag cleared instead.
  loadLater_.disconnect();
}

void GardenPage::buildEntries() {
  // Index 0 is today and 1 is scheduled; showTexts() and showCounts() rely on that order.
  entries_[0] = buildEntry("forage-today", AppIcons::today, true);
  entries_[1] = buildEntry("forage-scheduled", AppIcons::calendarMonth, false);
  entryRow_.set_homogeneous(true);
  column_.pack_start(entryRow_, false, false);
}

// Packs the tile into entryRow_ itself, so the order of the calls is the order on screen. The
// label stays empty until showTexts() fills it, and the returned pointers refer to widgets managed
// by their containers.
GardenPage::Entry GardenPage::buildEntry(const char* kind, char32_t icon, bool today) {
  Entry entry;
  entry.tile = Gtk::manage(new Gtk::Button());
  entry.tile->get_style_context()->add_class("forage-entry");
  entry.tile->get_style_context()->add_class(kind);
  auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* glyph = makeIcon(icon, 26);
  glyph->set_valign(Gtk::ALIGN_START);
  top->pack_start(*glyph, false, false);
  entry.count = Gtk::manage(new Gtk::Label("0"));
  entry.count->get_style_context()->add_class("forage-count");
  entry.count->set_xalign(1);
  top->pack_end(*entry.count, false, false);
  body->pack_start(*top, false, false);
  entry.label = Gtk::manage(new Gtk::Label());
  entry.label->get_style_context()->add_class("body-medium");
  entry.label->get_style_context()->add_class("forage-label");
  entry.label->set_xalign(0);
  entry.label->set_ellipsize(Pango::ELLIPSIZE_END);
  body->pack_start(*entry.label, false, false);
  entry.tile->add(*body);
  entry.tile->signal_clicked().connect([this, today] { openFlowerList(today); });
  entryRow_.pack_start(*entry.tile, true, true);
  return entry;
}

void GardenPage::buildPlantButton() {
  plant_.get_style_context()->add_class("garden-fab");
  plant_.add(*makeIcon(AppIcons::add, 28));
  plant_.set_halign(Gtk::ALIGN_END);
  plant_.set_valign(Gtk::ALIGN_END);
  plant_.signal_clicked().connect(sigc::mem_fun(*this, &GardenPage::openPlantGarden));
  // An overlay child floats above the stack, so the button stays in its corner while the list
  // scrolls and while the progress ring is shown.
  add_overlay(plant_);
}

// Runs at construction and again whenever the language changes, so every translated text the page
// sets belongs here.
void GardenPage::showTexts() {
  entries_[0].label->set_text(tr("Today", "今天"));
  entries_[1].label->set_text(tr("Scheduled", "计划"));
  // After the two labels, because the accessible names of the tiles are put together from their
  // text.
  showCounts();
  const std::string plant = tr("Plant New Garden", "新建花园");
  plant_.set_tooltip_text(plant);
  setAccessibleName(plant_, plant);
  for (GardenCard* card : cards_) card->showTexts();
}

void GardenPage::showCounts() {
  const std::size_t counts[] = {todayFlowers_.size(), scheduledFlowers_.size()};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].count->set_text(std::to_string(counts[i]));
    setAccessibleName(*entries_[i].tile, entries_[i].label->get_text() + " " + std::to_string(counts[i]));
  }
}

void GardenPage::onDataChanged() {
  // Changes come in bursts (a reorder, a sync batch); one reload after them is enough.
  if (loadLater_.connected()) return;
  loadLater_ = Glib::signal_idle().connect([this] {
    unawaited([this] { loadGardens(); });
    // Returning false removes the idle source, so connected() turns false and a later change can
    // queue the next reload.
    return false;
  });
}

void GardenPage::loadGardens() {
  // All three reads finish before a field is changed, so if one throws the page keeps its former
  // data.
  auto gardens = services_.gardens.getAllGardens();
  auto today = services_.gardens.getTodayFlowers();
  auto scheduled = services_.gardens.getScheduledFlowers();
  // onReorder() has already moved the garden in gardens_, so a reload that returns the same list
  // leaves the cards in place. The size test also forces a rebuild when the cards are out of step
  // with an equal list.
  const bool changed = gardens != gardens_ || cards_.size() != gardens.size();
  gardens_ = std::move(gardens);
  todayFlowers_ = std::move(today);
  scheduledFlowers_ = std::move(scheduled);
  loading_ = false;
  if (changed) showGardens();
  // Outside the test above, because flowers can change while the gardens stay the same.
  showCounts();
  stack_.set_visible_child(scroller_);
}

void GardenPage::showGardens() {
  // The keyboard stays on the same garden's card across the rebuild.
  std::optional<std::string> focusedId;
  bool focusOnHandle = false;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr) {
    for (GardenCard* card : cards_) {
      // The focused widget may be the card or anything inside it, such as its body or its handle.
      if (focus == card || focus->is_ancestor(*card)) {
        focusedId = card->garden().id;
        focusOnHandle = focus == &card->handle();
      }
    }
  }
  // cards_ holds plain pointers to the widgets in list_, so the two are emptied together, and only
  // after the focus has been noted.
  list_.clear();
  cards_.clear();
  for (const Garden& garden : gardens_) addCard(garden);
  // Also taken when the focused garden has no id. If the garden is gone from the new list, the
  // loop below matches nothing and the focus is not restored.
  if (!focusedId) return;
  for (GardenCard* card : cards_) {
    if (card->garden().id != focusedId) continue;
    if (focusOnHandle) {
      card->handle().grab_focus();
    } else {
      card->body().grab_focus();
    }
  }
}

void GardenPage::addCard(const Garden& garden) {
  auto* card = Gtk::manage(new GardenCard(garden));
  // The garden is read from the card at the click, not copied when the card is made.
  card->body().signal_clicked().connect([this, card] { openDetail(card->garden()); });
  cards_.push_back(card);
  list_.append(*card, &card->handle());
}

// The target index counts after the removal: moving 0 to 2 in A, B, C, D first leaves B, C, D and
// then gives B, C, A, D. The cards get the same move, as one index serves both vectors.
void GardenPage::onReorder(int from, int to) {
  Garden moved = gardens_.at(from);
  gardens_.erase(gardens_.begin() + from);
  gardens_.insert(gardens_.begin() + to, std::move(moved));
  GardenCard* card = cards_.at(from);
  cards_.erase(cards_.begin() + from);
  cards_.insert(cards_.begin() + to, card);
  unawaited([this] { services_.gardens.reorderGardens(gardens_); });
}

void GardenPage::openDetail(const Garden& garden) {
  // The copy keeps the flag itself alive after the page is gone, so the callback can test it
  // before using this.
  const auto alive = alive_;
  Navigator::of(*this).push(std::make_unique<GardenDetailPage>(garden), [this, alive](std::any) {
    if (*alive) unawaited([this] { loadGardens(); });
  });
}

void GardenPage::openFlowerList(bool today) {
  const auto alive = alive_;
  // The result is ignored; coming back is reason enough to reload, since flowers may have changed
  // meanwhile.
  Navigator::of(*this).push(std::make_unique<FlowerListPage>(today), [this, alive](std::any) {
    if (*alive) unawaited([this] { loadGardens(); });
  });
}

void GardenPage::openPlantGarden() {
  // The answer may come after the page is gone; the repository and the event outlive it.
  Navigator::of(*this).push(
      std::make_unique<PlantGardenPage>(),
      resultOf<Garden>([this, alive = alive_, &gardens = services_.gardens,
                        gardenCreated = services_.gardenCreated](std::optional<Garden> planted) {
        // No garden came back, so nothing is stored and no event is logged.
        if (!planted) return;
        unawaited([&] {
          // Storing and logging come before the alive test, so a planted garden is saved even when
          // this page no longer exists.
          const Garden stored = gardens.insertGarden(*planted);
          if (gardenCreated) gardenCreated();
          if (!*alive) return;
          // At the end at once; the reload the insert started then replaces the whole list.
          gardens_.push_back(stored);
          // gardens_ and cards_ grow by one together, which keeps their indices matched for
          // onReorder().
          addCard(stored);
        });
      }));
}

}  // namespace melliwax
