/*
 * Makes a row of independent toggle buttons behave like one choice. GTK does not link them, so
 * select sets the state of every chip itself, and a user's toggle is routed through it before the
 * index is emitted.
 */
#include "widgets/choice_chips.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

ChoiceChips::ChoiceChips(const std::vector<ChipEntry>& entries, int spacing) {
  get_style_context()->add_class("kit-chips");
  set_selection_mode(Gtk::SELECTION_NONE);
  set_row_spacing(spacing);
  set_column_spacing(spacing);
  set_homogeneous(false);
  set_max_children_per_line(32);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* chip = Gtk::manage(new Gtk::ToggleButton());
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (entries[i].icon != 0) face->pack_start(*makeIcon(entries[i].icon, 18), false, false);
    auto* label = Gtk::manage(new Gtk::Label(entries[i].label));
    label->get_style_context()->add_class("label-large");
    face->pack_start(*label, false, false);
    chip->add(*face);
    chip->get_style_context()->add_class("kit-chip");
    setAccessibleName(*chip, entries[i].label);
    chip->signal_toggled().connect([this, index = static_cast<int>(i)] {
      // select changes other chips, whose toggled signals land here too. Going from chip 0 to chip
      // 2 switches 0 off, and this check keeps that from being taken as another choice.
      if (updating_) return;
      select(index);
      chosen_.emit(index);
    });
    chips_.push_back(chip);
    add(*chip);
    // The flow box's own children would take a Tab stop each; the chips are the stops.
    chip->get_parent()->set_can_focus(false);
  }
  show_all_children();
}

// Calling this from code does not emit signalChosen. An index that matches no chip, such as -1,
// switches them all off.
void ChoiceChips::select(int index) {
  selected_ = index;
  updating_ = true;
  for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->set_active(static_cast<int>(i) == index);
  updating_ = false;
}

}  // namespace melliwax
