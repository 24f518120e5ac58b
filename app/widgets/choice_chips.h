#pragma once

#include <gtkmm/flowbox.h>
#include <gtkmm/togglebutton.h>

#include <string>
#include <vector>

namespace melliwax {

struct ChipEntry {
  std::string label{};
  char32_t icon = 0;  // none when 0
};

// A wrapping row of chips of which exactly one is chosen (no check mark; the chosen chip is
// filled). Choosing a chip emits its index.
class ChoiceChips : public Gtk::FlowBox {
 public:
  explicit ChoiceChips(const std::vector<ChipEntry>& entries, int spacing = 8);

  void select(int index);
  int selected() const { return selected_; }
  std::size_t count() const { return chips_.size(); }
  Gtk::ToggleButton& chip(std::size_t index) { return *chips_[index]; }

  sigc::signal<void(int)>& signalChosen() { return chosen_; }

 private:
  std::vector<Gtk::ToggleButton*> chips_;
  int selected_ = -1;
  bool updating_ = false;
  sigc::signal<void(int)> chosen_;
};

}  // namespace melliwax
