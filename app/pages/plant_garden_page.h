#pragma once

#include <gtkmm/box.h>

#include <optional>

#include "models/garden.h"

namespace melliwax {

// The form for a new garden, or for an existing one when given. It writes nothing: Save pops
// it with the `Garden` built from the form; the back arrow pops it with no result.
class PlantGardenPage : public Gtk::Box {
 public:
  explicit PlantGardenPage(std::optional<Garden> garden = std::nullopt);
  ~PlantGardenPage() override;
};

}  // namespace melliwax
