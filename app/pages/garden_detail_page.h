#pragma once

#include <gtkmm/box.h>

#include "models/garden.h"

namespace melliwax {

// One garden: its counters, its flowers and its harvests. Pushed as a full page; it pops with
// no result.
class GardenDetailPage : public Gtk::Box {
 public:
  explicit GardenDetailPage(Garden garden);
  ~GardenDetailPage() override;
};

}  // namespace melliwax
