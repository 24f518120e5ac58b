/*
 * Builds the garden page's widgets once and afterwards redraws them from the state held in memory.
 * The constructor assembles the title bar and a stack with a spinner and the scrolling content,
 * fills in the texts, then runs the first load. Loads and user actions change the garden, flower
 * and session members and then call the matching show method, which copies that state into the
 * widgets. Sections whose visibility depends on data are kept out of show_all, so the show methods
 * alone decide whether they appear.
 */
#include "pages/garden_detail_page.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "pages/focus_session_page.h"
#include "pages/garden_detail_stylesheet.h"
#include "utils/duration_format.h"
#include "utils/unawaited.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr char32_t kMoreVert = 0xe5d4;

// An icon button has no text of its own, so the tooltip and the accessible name both have to
// supply one.
void nameIconButton(Gtk::Widget& button, const std::string& name) {
  button.set_tooltip_text(name);
  setAccessibleName(button, name);
}

}  // namespace

// Binds the page to the app's shared services. The flower editor is the same one the harvest
// assignment sheet uses, so both places create flowers alike.
GardenDetailServices GardenDetailServices::shared() {
  return {GardenRepository::instance(),
          AnalyticsService::instance(),
          Clock::system(),
          TimerFactory::mainLoop(),
          [](Gtk::Widget& context, const Flower& flower, std::function<void()> closed) {
            FocusPageOpener opener(context);
            startFocusSession(opener, flower.id, flower.gardenId, std::move(closed));
          },
          HarvestAssignmentServices::shared().editFlower};
}

GardenDetailPage::GardenDetailPage(Garden garden)
    : GardenDetailPage(std::move(garden), GardenDetailServices::shared()) {}

// The order matters: show_all_children() runs once everything is packed, and showTexts() then
// hides or reveals the parts that depend on data. Until load() finishes, loading_ stays true and
// the stack shows the spinner.
GardenDetailPage::GardenDetailPage(Garden garden, GardenDetailServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), services_(std::move(services)), garden_(std::move(garden)) {
  installGardenDetailStylesheet();
  get_style_context()->add_class("garden-detail-page");
  set_can_focus(false);

  buildTitleBar();
  spinner_.setValue(std::nullopt);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  stack_.add(spinner_, "loading");

  column_.get_style_context()->add_class("garden-detail-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  buildStatusCard();
  buildFlowers();
  buildHarvests();
  buildSpilled();
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  stack_.add(scroller_, "content");
  pack_start(stack_, true, true);
  show_all_children();

  showTexts();
  // A language change redraws everything from memory and needs no query.
  connections_ +=
      AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &GardenDetailPage::showTexts));
  unawaited([this] { load(); });
}

// Pending callbacks hold weak pointers to alive_ and test expired(), which turns true once this
// sole owner is destroyed with the page.
GardenDetailPage::~GardenDetailPage() { *alive_ = false; }

void GardenDetailPage::buildTitleBar() {
  titleBar_.get_style_context()->add_class("garden-detail-bar");
  backButton_.get_style_context()->add_class("kit-icon-button");
  backButton_.add(*makeIcon(AppIcons::arrowBack, 24));
  backButton_.signal_clicked().connect(sigc::mem_fun(*this, &GardenDetailPage::close));
  titleBar_.pack_start(backButton_, false, false);

  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_single_line_mode(true);
  title_.get_style_context()->add_class("garden-detail-title");
  titleBox_.set_valign(Gtk::ALIGN_CENTER);
  titleBox_.pack_start(title_, false, false);
  titleBar_.set_center_widget(titleBox_);

  menuButton_.get_style_context()->add_class("kit-icon-button");
  IconView* more = makeIcon(kMoreVert, 24);
  // Shown by hand because the menu button is excluded from show_all, which therefore never reaches
  // its icon.
  more->show();
  menuButton_.add(*more);
  editEntry_.signal_clicked().connect(sigc::mem_fun(*this, &GardenDetailPage::editGarden));
  deleteEntry_.signal_clicked().connect(sigc::mem_fun(*this, &GardenDetailPage::confirmDelete));
  menuColumn_.pack_start(editEntry_, false, false);
  menuColumn_.pack_start(deleteEntry_, false, false);
  // A popover is not among the page's packed children, so show_all_children() doesn't show its
  // entries.
  menuColumn_.show_all();
  menu_.add(menuColumn_);
  menu_.get_style_context()->add_class("garden-detail-menu");
  menuButton_.set_popover(menu_);
  // Keeps the constructor's show_all_children() from revealing the menu for the default garden;
  // showGarden() sets its visibility.
  menuButton_.set_no_show_all(true);
  titleBar_.pack_end(menuButton_, false, false);
  pack_start(titleBar_, false, false);
}

void GardenDetailPage::buildStatusCard() {
  statusCard_.get_style_context()->add_class("card");
  statusCard_.get_style_context()->add_class("garden-detail-status");
  statusCard_.pack_start(flowerCount_, false, false);
  statusCard_.pack_start(nectar_, false, false);
  column_.pack_start(statusCard_, false, false);
}

void GardenDetailPage::buildFlowers() {
  addFlowerButton_.get_style_context()->add_class("tonal");
  addFlowerButton_.get_style_context()->add_class("garden-add-flower");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  row->pack_start(*makeIcon(AppIcons::add, 20), false, false);
  row->pack_start(addFlowerLabel_, false, false);
  addFlowerButton_.add(*row);
  addFlowerButton_.signal_clicked().connect(sigc::mem_fun(*this, &GardenDetailPage::addFlower));
  flowersHeader_.setTrailing(addFlowerButton_);
  column_.pack_start(flowersHeader_, false, false);

  flowerList_.signalReorder().connect(sigc::mem_fun(*this, &GardenDetailPage::onReorderFlowers));
  column_.pack_start(flowerList_, false, false);
  flowersEmpty_.set_no_show_all(true);
  // The hint's inner text is made visible now while the box itself stays hidden, so showFlowers()
  // only has to switch the box.
  flowersEmpty_.show_all_children();
  column_.pack_start(flowersEmpty_, false, false);
}

void GardenDetailPage::buildHarvests() {
  column_.pack_start(harvestsHeader_, false, false);
  harvestsEmpty_.set_no_show_all(true);
  harvestsEmpty_.show_all_children();
  column_.pack_start(harvestsEmpty_, false, false);
  // A fixed slot keeps the list's place in the column while showSessions() swaps the widget inside
  // it.
  column_.pack_start(harvestsSlot_, false, false);
  harvestsMore_.signal_clicked().connect([this] { loadMoreSessions(true); });
  column_.pack_start(harvestsMore_, false, false);
}

// Header, list and button share one box so that the section can disappear as a whole when nothing
// was spilled; unlike the harvests, it has no empty hint.
void GardenDetailPage::buildSpilled() {
  spilledSection_.pack_start(spilledHeader_, false, false);
  spilledSection_.pack_start(spilledSlot_, false, false);
  spilledMore_.signal_clicked().connect([this] { loadMoreSessions(false); });
  spilledSection_.pack_start(spilledMore_, false, false);
  spilledSection_.show_all_children();
  spilledSection_.set_no_show_all(true);
  column_.pack_start(spilledSection_, false, false);
}

// Sets the fixed labels, then calls the show methods, since counters, swipe labels and garden
// names also depend on the language.
void GardenDetailPage::showTexts() {
  nameIconButton(backButton_, tr("Back", "返回"));
  nameIconButton(menuButton_, tr("More options", "更多选项"));
  editEntry_.property_text() = tr("Edit Garden", "编辑花园");
  deleteEntry_.property_text() = tr("Delete Garden", "删除花园");
  setAccessibleName(editEntry_, tr("Edit Garden", "编辑花园"));
  setAccessibleName(deleteEntry_, tr("Delete Garden", "删除花园"));
  flowersHeader_.setTitle(tr("Flowers to Forage", "待采摘的花朵"));
  addFlowerLabel_.set_text(tr("Add Flower", "添加花朵"));
  // Reads the label back, so it must follow the line that sets it.
  setAccessibleName(addFlowerButton_, addFlowerLabel_.get_text());
  flowersEmpty_.setText(tr("No flowers yet. Plant your first flower!", "还没有花朵。种下你的第一朵花吧！"));
  harvestsHeader_.setTitle(tr("Recent Harvests", "最近收获"));
  harvestsEmpty_.setText(tr("Complete a focus session to harvest honey.", "完成一次专注即可收获蜂蜜。"));
  spilledHeader_.setTitle(tr("Spilled Nectar", "花蜜洒落"));
  showGarden();
  showFlowers();
  showSessions(true);
  showSessions(false);
}

void GardenDetailPage::showGarden() {
  const bool chinese = AppLocalizations::isChinese();
  title_.set_text(garden_.displayName(chinese));
  menuButton_.set_visible(!garden_.isDefault);
  const std::string count = std::to_string(garden_.flowers);
  flowerCount_.setText(chinese ? "已种 " + count + " 朵花" : count + " Flowers Planted");
  const std::string nectar =
      formatDuration(AppLocalizations::active(), static_cast<int>(garden_.nectarMinutes));
  nectar_.setText(chinese ? "共 " + nectar + " 花蜜" : nectar + " Total Nectar");
  // The cast gives both branches the common type Gtk::Widget&; the two widget classes would
  // otherwise not fit one conditional expression.
  stack_.set_visible_child(loading_ ? static_cast<Gtk::Widget&>(spinner_) : scroller_);
}

// Rebuilds each card from flowers_, last stored first. flowerRows_ holds plain pointers to widgets
// owned by the list, so both are cleared together and refilled in the same order.
void GardenDetailPage::showFlowers() {
  flowerList_.clear();
  flowerRows_.clear();
  // Read once so that all cards are drawn against the same moment.
  const TimePoint now = services_.clock.now();
  for (auto flower = flowers_.rbegin(); flower != flowers_.rend(); ++flower) {
    // The handlers keep this copy, not the iterator, which ends with the loop. A flower without an
    // id gets an empty string, which findFlower() won't match to it, so its actions do nothing.
    const std::string id = flower->id.value_or("");
    GardenFlowerCardActions actions{
        .onToggle = [this](const Flower& shown, bool completed) { toggleFlower(shown, completed); },
        .onTap = [this, id] { editFlower(id); },
        .onStartFocus = [this, id] { startFocus(id); },
    };
    auto* card = Gtk::manage(new GardenFlowerCard(*flower, std::move(actions), true, now));
    auto* row = Gtk::manage(new SwipeActionRow(
        *card, SwipeAction{tr("Delete", "删除"), AppIcons::deleteOutline, [this, id] { deleteFlower(id); }}));
    // Gives the keyboard the same delete as the swipe. The final `false` connects the handler
    // ahead of the default one; other keys return false and travel on.
    row->signal_key_press_event().connect(
        [this, id](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Delete && event->keyval != GDK_KEY_KP_Delete) return false;
          deleteFlower(id);
          return true;
        },
        false);
    flowerList_.append(*row, card->dragHandle());
    flowerRows_.push_back({row, card});
  }
  flowerList_.set_visible(!flowers_.empty());
  flowersEmpty_.set_visible(flowers_.empty());
}

// Replaces one session list, also after an append. The references select the harvest or spilled
// members, so assigning `shown` updates the page's own pointer.
void GardenDetailPage::showSessions(bool harvests) {
  SessionList& list = harvests ? harvests_ : spilled_;
  Gtk::Box& slot = harvests ? harvestsSlot_ : spilledSlot_;
  GardenHarvestList*& shown = harvests ? harvestList_ : spilledList_;
  if (shown != nullptr) slot.remove(*shown);
  // Removing the managed list from its slot drops it, so the pointer must not outlive that step;
  // it stays null when there are no sessions.
  shown = nullptr;
  if (!list.sessions.empty()) {
    shown = Gtk::manage(new GardenHarvestList(
        list.sessions, [this](const FocusSession& s) { return gardenNameOf(s); },
        [this](const FocusSession& s) { return flowerTitleOf(s); },
        [this](const FocusSession& s) { editSession(s); }, !harvests));
    slot.pack_start(*shown, false, false);
    // Needed because the constructor's show_all_children() ran before this widget existed.
    shown->show();
  }
  (harvests ? harvestsMore_ : spilledMore_).show(list.hasMore, list.loadingMore);
  if (harvests) {
    harvestsEmpty_.set_visible(list.sessions.empty());
  } else {
    spilledSection_.set_visible(!list.sessions.empty());
  }
}

// Falls back to a generic name when the session has no garden or its garden is not among those
// loaded.
std::string GardenDetailPage::gardenNameOf(const FocusSession& session) const {
  const auto found = gardensById_.find(session.gardenId.value_or(""));
  if (found == gardensById_.end()) return tr("Focus Session", "专注会话");
  return found->second.displayName(AppLocalizations::isChinese());
}

// Gives no title both for a session without a flower and for one whose flower is unknown, for
// example after forgetFlower().
std::optional<std::string> GardenDetailPage::flowerTitleOf(const FocusSession& session) const {
  if (!session.flowerId) return std::nullopt;
  const auto found = flowerTitles_.find(*session.flowerId);
  if (found == flowerTitles_.end()) return std::nullopt;
  return found->second;
}

bool GardenDetailPage::on_key_press_event(GdkEventKey* event) {
  // The default handling goes first, so Escape closes the page only if nothing there used the key.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  close();
  return true;
}

// Pops without a result. The page may be destroyed by this, so callers touch no member afterwards.
void GardenDetailPage::close() { Navigator::of(*this).pop(); }

}  // namespace melliwax
