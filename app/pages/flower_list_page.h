#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"
#include "pages/flower_tile.h"
#include "pages/flower_title_bar.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "utils/clock.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"
#include "widgets/progress_indicators.h"
#include "widgets/reorderable_list.h"
#include "widgets/swipe_action_row.h"

namespace melliwax {

// Opens the focus page on a flower over the page that holds `context`; `done` runs when the
// focus page has closed (or at once when it could not open).
using StartFlowerFocus =
    std::function<void(Gtk::Widget& context, const Flower& flower, std::function<void()> done)>;

// What the flower list reads, writes and opens. Tests build their own.
struct FlowerListPageServices {
  GardenRepository& gardens;
  AnalyticsService& analytics;
  const Clock& clock;
  StartFlowerFocus startFocus;

  static FlowerListPageServices shared();
};

// The open flowers of all gardens planned for today (`today`) or with any planned date.
// Pushed as a full page; it pops with no result.
class FlowerListPage : public Gtk::Box {
 public:
  explicit FlowerListPage(bool today);
  FlowerListPage(bool today, FlowerListPageServices services);
  ~FlowerListPage() override;

  bool loading() const { return loading_; }
  const std::vector<Flower>& flowers() const { return flowers_; }
  const std::vector<Garden>& gardens() const { return gardens_; }
  // "My Garden" for the default garden and for a garden that is gone.
  std::string gardenNameOf(const std::string& gardenId) const;

  // The shown parts, for keyboard focus and tests.
  FlowerTitleBar& titleBar() { return bar_; }
  Gtk::Button& addButton() { return add_; }
  const Gtk::Label& emptyLabel() const { return empty_; }
  ProgressRing& progress() { return progress_; }
  Gtk::Widget* shownBody() { return body_.get_visible_child(); }
  ReorderableList& list() { return list_; }
  SwipeActionRow& rowAt(std::size_t index);
  FlowerTile& tileAt(std::size_t index);

  void load();
  void addFlower();
  void editFlower(const Flower& flower);
  void toggleDone(const Flower& flower);
  void startFocus(const Flower& flower);
  void deleteFlower(const Flower& flower);

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void showTexts();
  void showFlowers();
  void onReorder(int from, int to);
  // Reloads after an action when the page is still there.
  std::function<void()> reloader();

  bool today_;
  FlowerListPageServices services_;
  std::vector<Flower> flowers_;
  std::vector<Garden> gardens_;
  bool loading_ = true;

  FlowerTitleBar bar_;
  Gtk::Button add_;
  Gtk::Stack body_;
  ProgressRing progress_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_;
  ReorderableList list_;
  std::vector<FlowerTile*> tiles_;
  std::vector<SwipeActionRow*> rows_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
