#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"
#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "widgets/icon_drop_down.h"

namespace melliwax {

// The garden and flower a recorded session is to be credited to; no flower means the
// session is linked to none.
struct HarvestAssignment {
  std::string gardenId;
  std::optional<std::string> flowerId;

  bool operator==(const HarvestAssignment& other) const = default;
};

// Opens the sheet over the page that holds `context` for a session credited to `flowerId` in
// `gardenId` (either may be none); `done` gets the chosen assignment, or nothing when the
// sheet was dismissed. A flower added from the sheet is stored before `done` runs.
void showHarvestAssignmentSheet(Gtk::Widget& context, std::vector<Flower> flowers,
                                std::vector<Garden> gardens, std::optional<std::string> flowerId,
                                std::optional<std::string> gardenId,
                                std::function<void(std::optional<HarvestAssignment>)> done);

// Opens the flower edit page over the page that holds `context` (showFlowerEditPage unless a
// test puts something else in its place).
using EditFlower =
    std::function<void(Gtk::Widget& context, std::vector<Garden> gardens, std::optional<Flower> flower,
                       std::function<void(std::optional<Flower>)> done)>;

// What the sheet writes to and reports to. Tests build their own.
struct HarvestAssignmentServices {
  GardenRepository& gardens;
  AnalyticsService& analytics;
  EditFlower editFlower;

  static HarvestAssignmentServices shared();
};

// The same sheet on the given services.
void showHarvestAssignmentSheet(Gtk::Widget& context, std::vector<Flower> flowers,
                                std::vector<Garden> gardens, std::optional<std::string> flowerId,
                                std::optional<std::string> gardenId,
                                std::function<void(std::optional<HarvestAssignment>)> done,
                                HarvestAssignmentServices services);

// The content of the sheet: the title, the garden drop-down and the rows to choose from ("No
// Flower" or "Unlink", the chosen garden's flowers, "Add Flower"). A row closes the sheet with
// its answer; a flower added here is stored and becomes the answer.
class HarvestAssignmentSheet : public Gtk::Box {
 public:
  HarvestAssignmentSheet(std::vector<Flower> flowers, std::vector<Garden> gardens,
                         std::optional<std::string> flowerId, std::optional<std::string> gardenId,
                         HarvestAssignmentServices services);
  ~HarvestAssignmentSheet() override;

  const std::string& gardenId() const { return gardenId_; }
  const std::optional<std::string>& flowerId() const { return flowerId_; }

  // The shown parts, for keyboard focus and tests.
  IconDropDown& gardenDropDown() { return *gardenDropDown_; }
  Gtk::Button& unlinkRow() { return *unlinkRow_; }
  // The rows of the chosen garden's flowers, in the given order.
  const std::vector<Gtk::Button*>& flowerRows() const { return flowerRows_; }
  // Shown when the chosen garden has no flowers; null otherwise.
  const Gtk::Label* emptyText() const { return emptyText_; }
  Gtk::Button& addFlowerRow() { return *addFlowerRow_; }

  // What choosing a garden in the drop-down does: that garden, and no flower highlighted.
  void chooseGarden(const std::string& id);

 private:
  void showRows();
  Gtk::Button& makeRow(char32_t icon, const std::string& text, const char* style);
  void createFlower();

  std::vector<Flower> flowers_;
  std::vector<Garden> gardens_;
  std::string gardenId_;
  std::optional<std::string> flowerId_;
  HarvestAssignmentServices services_;

  IconDropDown* gardenDropDown_ = nullptr;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Button* unlinkRow_ = nullptr;
  std::vector<Gtk::Button*> flowerRows_;
  Gtk::Label* emptyText_ = nullptr;
  Gtk::Button* addFlowerRow_ = nullptr;
  // The flower edit page answers after the sheet may have gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace melliwax
