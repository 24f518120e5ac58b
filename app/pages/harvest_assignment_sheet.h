#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/flower.h"
#include "models/garden.h"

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

}  // namespace melliwax
