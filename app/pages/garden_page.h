#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"
#include "pages/garden_card.h"
#include "services/garden_repository.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"
#include "widgets/progress_indicators.h"
#include "widgets/reorderable_list.h"

namespace melliwax {

// What the garden page reads, writes and reports. Tests build their own.
struct GardenPageServices {
  GardenRepository& gardens;
  // Sends the `garden_created` usage event.
  std::function<void()> gardenCreated;

  static GardenPageServices shared();
};

// The second page of the shell: the Today and Scheduled entry tiles, the gardens in their
// stored order (drag a handle or press Alt+Up/Down to reorder), and the round button that
// plants a new garden. It reloads whenever the garden data changes.
class GardenPage : public Gtk::Overlay {
 public:
  GardenPage();
  explicit GardenPage(GardenPageServices services);
  ~GardenPage() override;

  bool loading() const { return loading_; }
  const std::vector<Garden>& gardens() const { return gardens_; }
  std::size_t todayCount() const { return todayFlowers_.size(); }
  std::size_t scheduledCount() const { return scheduledFlowers_.size(); }

  // The shown parts, for keyboard focus and tests.
  Gtk::Button& todayTile() { return *entries_[0].tile; }
  Gtk::Button& scheduledTile() { return *entries_[1].tile; }
  const Gtk::Label& todayCountLabel() const { return *entries_[0].count; }
  const Gtk::Label& scheduledCountLabel() const { return *entries_[1].count; }
  Gtk::Button& plantButton() { return plant_; }
  ReorderableList& list() { return list_; }
  GardenCard& card(std::size_t index) { return *cards_.at(index); }
  std::size_t cardCount() const { return cards_.size(); }
  const ProgressRing& progress() const { return progress_; }

  // Pushes the planting page and stores the garden it returns.
  void openPlantGarden();

 private:
  struct Entry {
    Gtk::Button* tile = nullptr;
    Gtk::Label* count = nullptr;
    Gtk::Label* label = nullptr;
  };

  void buildEntries();
  Entry buildEntry(const char* kind, char32_t icon, bool today);
  void buildPlantButton();
  void loadGardens();
  void onDataChanged();
  void showGardens();
  void showCounts();
  void showTexts();
  void onReorder(int from, int to);
  void addCard(const Garden& garden);
  void openDetail(const Garden& garden);
  void openFlowerList(bool today);

  GardenPageServices services_;
  std::vector<Garden> gardens_;
  std::vector<Flower> todayFlowers_;
  std::vector<Flower> scheduledFlowers_;
  bool loading_ = true;

  Gtk::Stack stack_;
  ProgressRing progress_;
  Gtk::ScrolledWindow scroller_;
  FixedWidthColumn column_{640};
  Gtk::Box entryRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::array<Entry, 2> entries_;
  ReorderableList list_{ReorderStart::handle, 12};
  std::vector<GardenCard*> cards_;
  Gtk::Button plant_;

  sigc::connection loadLater_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
