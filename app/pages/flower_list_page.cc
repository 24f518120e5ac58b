/*
 * Shows the flowers planned for today, or with any date, as tiles to focus on, edit, complete,
 * delete and reorder. `load` reads flowers and gardens from the repository, and `showFlowers`
 * rebuilds the rows from them. Additions, edits, completions and deletions are written first and
 * then everything is loaded again; a reorder changes the lists in place and then writes.
 * `flowers_`, `tiles_` and `rows_` run in parallel, so they have to change together. Reloads that
 * wait for another page or a dialog go through `reloader`.
 */
#include "pages/flower_list_page.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "l10n/app_localizations.h"
#include "pages/delete_confirmation.h"
#include "pages/flower_edit_page.h"
#include "pages/flower_stylesheet.h"
#include "pages/focus_session_page.h"
#include "services/focus_session_launch.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"

namespace melliwax {

namespace {
constexpr int kListWidth = 560;
}  // namespace

FlowerListPageServices FlowerListPageServices::shared() {
  return {GardenRepository::instance(), AnalyticsService::instance(), Clock::system(),
          [](Gtk::Widget& context, const Flower& flower, std::function<void()> done) {
            FocusPageOpener opener(context);
            startFocusSession(opener, flower.id, flower.gardenId, std::move(done));
          }};
}

FlowerListPage::FlowerListPage(bool today) : FlowerListPage(today, FlowerListPageServices::shared()) {}

// `services` holds references to the repository, the analytics and the clock, so these must
// outlive the page.
FlowerListPage::FlowerListPage(bool today, FlowerListPageServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      today_(today),
      services_(std::move(services)),
      column_(kListWidth) {
  installFlowerStylesheet();
  get_style_context()->add_class("flower-page");

  add_.get_style_context()->add_class("kit-icon-button");
  add_.add(*makeIcon(AppIcons::add, 24));
  add_.signal_clicked().connect(sigc::mem_fun(*this, &FlowerListPage::addFlower));
  bar_.setAction(add_);
  pack_start(bar_, false, false);

  progress_.setValue(std::nullopt);
  progress_.set_halign(Gtk::ALIGN_CENTER);
  progress_.set_valign(Gtk::ALIGN_CENTER);
  body_.add(progress_, "loading");
  empty_.get_style_context()->add_class("body-medium");
  empty_.get_style_context()->add_class("flower-empty");
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  body_.add(empty_, "empty");
  column_.get_style_context()->add_class("flower-list");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(list_, false, false);
  list_.signalReorder().connect(sigc::mem_fun(*this, &FlowerListPage::onReorder));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  body_.add(scroller_, "list");
  // Lets the stack take the size of the shown child instead of the largest one.
  body_.set_homogeneous(false);
  pack_start(body_, true, true);
  show_all_children();
  // A Gtk::Stack switches only to a child that is visible, so this has to follow
  // `show_all_children`.
  body_.set_visible_child(progress_);

  showTexts();
  // Tiles take their translated texts when they are constructed, so a language change needs new
  // rows as well as new captions.
  connections_ += AppLocalizations::signalChanged().connect([this] {
    showTexts();
    showFlowers();
  });
  unawaited([this] { load(); });
}

FlowerListPage::~FlowerListPage() { *alive_ = false; }

void FlowerListPage::showTexts() {
  bar_.setTitle(today_ ? tr("Today", "今天") : tr("Scheduled", "计划"));
  bar_.showTexts();
  setIconButtonText(add_, tr("Add Flower", "添加花朵"));
  empty_.set_text(today_ ? tr("Nothing for today.", "今天没有任务。")
                         : tr("Nothing scheduled yet.", "还没有计划。"));
}

void FlowerListPage::load() {
  // Both reads finish before a member changes: if one throws, the old flowers and gardens stay
  // together as a matching pair.
  std::vector<Flower> flowers =
      today_ ? services_.gardens.getTodayFlowers() : services_.gardens.getScheduledFlowers();
  std::vector<Garden> gardens = services_.gardens.getAllGardens();
  flowers_ = std::move(flowers);
  gardens_ = std::move(gardens);
  loading_ = false;
  showFlowers();
}

std::string FlowerListPage::gardenNameOf(const std::string& gardenId) const {
  for (const Garden& garden : gardens_) {
    // `id` is optional, and a garden without one equals no string, not even an empty one.
    if (garden.id == gardenId) return garden.displayName(AppLocalizations::isChinese());
  }
  return tr("My Garden", "万花园");
}

void FlowerListPage::showFlowers() {
  // Before the first load an empty `flowers_` does not mean that nothing is planned, so the
  // progress stays instead of the empty text.
  if (loading_) return;
  // Complete rebuilds the list from inside a row's own button: the old rows stay alive until
  // the main loop is idle.
  std::vector<SwipeActionRow*> leaving = rows_;
  // A managed widget is freed with its last reference, so each row gets an extra one before
  // `clear` lets go of it. `leaving` is a copy because `rows_` is emptied below; the idle call
  // gives back one reference for each row.
  for (SwipeActionRow* row : leaving) row->reference();
  Glib::signal_idle().connect_once([leaving] {
    for (SwipeActionRow* row : leaving) row->unreference();
  });
  list_.clear();
  tiles_.clear();
  rows_.clear();
  for (const Flower& flower : flowers_) {
    // Each action holds its own copy of the flower. A reference into `flowers_` would go stale
    // when `onReorder` shifts the elements or `load` replaces them.
    auto* tile = Gtk::manage(new FlowerTile(flower, gardenNameOf(flower.gardenId),
                                            {.focus = [this, flower] { startFocus(flower); },
                                             .edit = [this, flower] { editFlower(flower); },
                                             .complete = [this, flower] { toggleDone(flower); },
                                             .remove = [this, flower] { deleteFlower(flower); }}));
    auto* row = Gtk::manage(new SwipeActionRow(
        *tile, {tr("Delete", "删除"), AppIcons::deleteOutline, [this, flower] { deleteFlower(flower); }}));
    list_.append(*row, &tile->dragHandle());
    // These pointers do not own the widgets; position i in both vectors belongs to `flowers_[i]`.
    tiles_.push_back(tile);
    rows_.push_back(row);
  }
  list_.show_all();
  if (flowers_.empty()) {
    body_.set_visible_child(empty_);
  } else {
    body_.set_visible_child(scroller_);
  }
}

SwipeActionRow& FlowerListPage::rowAt(std::size_t index) { return *rows_.at(index); }

FlowerTile& FlowerListPage::tileAt(std::size_t index) { return *tiles_.at(index); }

// The returned function may be kept longer than the page, so it tests its copy of `alive_` before
// it uses `this`.
std::function<void()> FlowerListPage::reloader() {
  return [this, alive = alive_] {
    if (*alive) load();
  };
}

void FlowerListPage::onReorder(int from, int to) {
  if (from < 0 || to < 0 || static_cast<std::size_t>(from) >= flowers_.size() ||
      static_cast<std::size_t>(to) >= flowers_.size()) {
    return;
  }
  // `to` is the position once the row has been taken out: in [A, B, C], moving 0 to 2 leaves [B,
  // C] and inserts at 2, giving [B, C, A]. As `to` is below the full size, it is at most the end
  // of the shortened list.
  Flower moved = flowers_[static_cast<std::size_t>(from)];
  flowers_.erase(flowers_.begin() + from);
  flowers_.insert(flowers_.begin() + to, std::move(moved));
  // Tiles and rows move the same way, without a rebuild, so that `tileAt` and `rowAt` keep
  // matching `flowers_`.
  FlowerTile* tile = tiles_[static_cast<std::size_t>(from)];
  tiles_.erase(tiles_.begin() + from);
  tiles_.insert(tiles_.begin() + to, tile);
  SwipeActionRow* row = rows_[static_cast<std::size_t>(from)];
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, row);
  unawaited([this] { services_.gardens.reorderFlowers(flowers_); });
}

void FlowerListPage::toggleDone(const Flower& flower) {
  if (!flower.id) return;
  unawaited([&] {
    services_.gardens.setFlowerCompleted(*flower.id, !flower.isCompleted);
    load();
  });
}

void FlowerListPage::startFocus(const Flower& flower) {
  services_.startFocus(*this, flower, [reload = reloader()] { unawaited(reload); });
}

// The edit page gets copies of the gardens and the flower, and the same clock as this list, so
// both agree on what today is.
void FlowerListPage::editFlower(const Flower& flower) {
  showFlowerEditPage(
      *this, gardens_, flower,
      [this, reload = reloader()](std::optional<Flower> edited) {
        if (!edited) return;
        unawaited([&] {
          services_.gardens.updateFlower(*edited);
          reload();
        });
      },
      services_.clock);
}

void FlowerListPage::addFlower() {
  showFlowerEditPage(
      *this, gardens_, std::nullopt,
      [this, reload = reloader()](std::optional<Flower> created) {
        if (!created) return;
        unawaited([&] {
          services_.gardens.insertFlower(*created);
          // Comes after the insert, so one that throws is not counted. The flag is false for an
          // estimate of 1 and true from 2 up.
          services_.analytics.logFlowerCreated(created->estimatedPomodoros > 1, "flower_list");
          reload();
        });
      },
      services_.clock);
}

void FlowerListPage::deleteFlower(const Flower& flower) {
  if (!flower.id) return;
  // `flower` may refer to a copy held by a row that is gone when the answer comes, so the id is
  // copied into the lambda.
  confirmDeleteFlower(*this, flower.title, [this, id = *flower.id, reload = reloader()](bool confirmed) {
    if (!confirmed) return;
    unawaited([&] {
      services_.gardens.deleteFlower(id);
      reload();
    });
  });
}

bool FlowerListPage::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  // Escape is the one key the page itself acts on; other unused keys go on to its parent.
  if (event->keyval != GDK_KEY_Escape) return false;
  Navigator::of(*this).pop();
  return true;
}

}  // namespace melliwax
