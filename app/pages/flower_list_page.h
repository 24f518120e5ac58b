#pragma once

#include <gtkmm/box.h>

namespace melliwax {

// The open flowers of all gardens planned for today (`today`) or with any planned date.
// Pushed as a full page; it pops with no result.
class FlowerListPage : public Gtk::Box {
 public:
  explicit FlowerListPage(bool today);
  ~FlowerListPage() override;
};

}  // namespace melliwax
