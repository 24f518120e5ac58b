#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/modelbutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/focus_session.h"
#include "models/garden.h"
#include "pages/garden_detail_parts.h"
#include "pages/garden_flower_card.h"
#include "pages/garden_harvest_list.h"
#include "pages/harvest_assignment_sheet.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "utils/clock.h"
#include "utils/observable.h"
#include "utils/timers.h"
#include "widgets/fixed_width_column.h"
#include "widgets/progress_indicators.h"
#include "widgets/reorderable_list.h"
#include "widgets/swipe_action_row.h"

namespace melliwax {

// Opens the focus page for a flower over the page that holds `context`; `closed` runs once that
// page (or the break page after it) has closed.
using StartFocus =
    std::function<void(Gtk::Widget& context, const Flower& flower, std::function<void()> closed)>;

// What the garden detail page reads, writes and opens. Tests build their own.
struct GardenDetailServices {
  GardenRepository& gardens;
  AnalyticsService& analytics;
  const Clock& clock;
  // "Load more" fetches run on these, after the button has shown that it is loading.
  TimerFactory& timers;
  StartFocus startFocus;
  EditFlower editFlower;

  static GardenDetailServices shared();
};

// One garden: its counters, its flowers and its harvests. Pushed as a full page; it pops with
// no result.
class GardenDetailPage : public Gtk::Box {
 public:
  // The rows of a session list shown per page; one more is fetched to learn whether more exist.
  static constexpr std::size_t kPageSize = 20;
  // The title's share of the bar, whatever the garden's name: long names end in an ellipsis.
  static constexpr int kTitleWidth = 320;

  explicit GardenDetailPage(Garden garden);
  GardenDetailPage(Garden garden, GardenDetailServices services);
  ~GardenDetailPage() override;

  // The state shown.
  const Garden& garden() const { return garden_; }
  // In stored order; shown reversed.
  const std::vector<Flower>& flowers() const { return flowers_; }
  const std::vector<FocusSession>& harvests() const { return harvests_.sessions; }
  const std::vector<FocusSession>& spilled() const { return spilled_.sessions; }
  bool harvestsHaveMore() const { return harvests_.hasMore; }
  bool spilledHaveMore() const { return spilled_.hasMore; }
  bool loadingMoreHarvests() const { return harvests_.loadingMore; }
  bool loadingMoreSpilled() const { return spilled_.loadingMore; }
  bool loading() const { return loading_; }

  // The shown parts, for keyboard focus and tests.
  Gtk::Button& backButton() { return backButton_; }
  const Gtk::Label& titleLabel() const { return title_; }
  // Shown only for a garden other than the default garden.
  Gtk::MenuButton& menuButton() { return menuButton_; }
  Gtk::ModelButton& editGardenEntry() { return editEntry_; }
  Gtk::ModelButton& deleteGardenEntry() { return deleteEntry_; }
  const Gtk::Label& flowerCountText() const { return flowerCount_.text(); }
  const Gtk::Label& nectarText() const { return nectar_.text(); }
  Gtk::Button& addFlowerButton() { return addFlowerButton_; }
  ReorderableList& flowerList() { return flowerList_; }
  // The card and its swipe row at a displayed position (0 is the top).
  GardenFlowerCard& flowerCard(std::size_t index) const { return *flowerRows_.at(index).card; }
  SwipeActionRow& flowerRow(std::size_t index) const { return *flowerRows_.at(index).row; }
  const GardenEmptyHint& flowersEmptyHint() const { return flowersEmpty_; }
  const GardenEmptyHint& harvestsEmptyHint() const { return harvestsEmpty_; }
  // Null while the list is empty.
  GardenHarvestList* harvestList() const { return harvestList_; }
  GardenHarvestList* spilledList() const { return spilledList_; }
  const Gtk::Box& spilledSection() const { return spilledSection_; }
  SessionLoadMoreButton& loadMoreButton(bool harvests) { return harvests ? harvestsMore_ : spilledMore_; }

  // What the controls run.
  void load();
  void loadMoreSessions(bool harvests);
  void addFlower();
  void editFlower(const std::string& flowerId);
  void toggleFlower(const Flower& flower, bool completed);
  void deleteFlower(const std::string& flowerId);
  void startFocus(const std::string& flowerId);
  void editSession(const FocusSession& session);
  void editGarden();
  void confirmDelete();

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  struct SessionList {
    std::vector<FocusSession> sessions;
    bool hasMore = false;
    bool loadingMore = false;
    std::unique_ptr<Timer> fetch;
  };
  struct FlowerRow {
    SwipeActionRow* row;
    GardenFlowerCard* card;
  };

  void buildTitleBar();
  void buildStatusCard();
  void buildFlowers();
  void buildHarvests();
  void buildSpilled();

  void showTexts();
  void showGarden();
  void showFlowers();
  void showSessions(bool harvests);
  void onReorderFlowers(int from, int to);
  void fetchMoreSessions(bool harvests, int generation);
  static void setPage(SessionList& list, std::vector<FocusSession> rows, bool append);
  // Keeps the lists the sheet offers in step with local changes.
  void rememberFlower(const Flower& flower);
  void forgetFlower(const std::string& flowerId);
  const Flower* findFlower(const std::string& flowerId) const;
  std::string gardenNameOf(const FocusSession& session) const;
  std::optional<std::string> flowerTitleOf(const FocusSession& session) const;
  void close();

  GardenDetailServices services_;
  Garden garden_;
  std::vector<Flower> flowers_;
  SessionList harvests_;
  SessionList spilled_;
  int loadGeneration_ = 0;
  std::vector<Garden> allGardens_;
  std::vector<Flower> allFlowers_;
  std::map<std::string, std::string> flowerTitles_;
  std::map<std::string, Garden> gardensById_;
  bool loading_ = true;

  Gtk::Box titleBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button backButton_;
  FixedWidthColumn titleBox_{kTitleWidth};
  Gtk::Label title_;
  Gtk::MenuButton menuButton_;
  Gtk::Popover menu_;
  Gtk::Box menuColumn_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ModelButton editEntry_;
  Gtk::ModelButton deleteEntry_;

  Gtk::Stack stack_;
  ProgressRing spinner_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_{600};
  Gtk::Box statusCard_{Gtk::ORIENTATION_VERTICAL, 10};
  GardenInfoLine flowerCount_{AppIcons::eco, "garden-info-leaf"};
  GardenInfoLine nectar_{AppIcons::waterDrop, "garden-info-drop"};
  GardenSectionHeader flowersHeader_;
  Gtk::Button addFlowerButton_;
  Gtk::Label addFlowerLabel_;
  ReorderableList flowerList_{ReorderStart::handle, 10};
  std::vector<FlowerRow> flowerRows_;
  GardenEmptyHint flowersEmpty_;
  GardenSectionHeader harvestsHeader_;
  GardenEmptyHint harvestsEmpty_;
  Gtk::Box harvestsSlot_{Gtk::ORIENTATION_VERTICAL};
  GardenHarvestList* harvestList_ = nullptr;
  SessionLoadMoreButton harvestsMore_;
  Gtk::Box spilledSection_{Gtk::ORIENTATION_VERTICAL};
  GardenSectionHeader spilledHeader_;
  Gtk::Box spilledSlot_{Gtk::ORIENTATION_VERTICAL};
  GardenHarvestList* spilledList_ = nullptr;
  SessionLoadMoreButton spilledMore_;

  // Pages, sheets and dialogs answer after the page may have gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
