/*
 * A button whose face is drawn by a paint function given at construction. The function gets the
 * current size and selection at each draw, so the setters just change that state and the area's
 * size request or redraw.
 */
#include "pages/garden_choice_button.h"

#include "widgets/widget_tree.h"

namespace melliwax {

GardenChoiceButton::GardenChoiceButton(int size, Paint paint) : size_(size), paint_(std::move(paint)) {
  get_style_context()->add_class("garden-choice");
  set_relief(Gtk::RELIEF_NONE);
  area_.set_size_request(size, size);
  area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    // The area may get more room than it asked for, so the drawing is centred: size 32 in an area
    // of 40 shifts it by 4.
    cr->translate((area_.get_allocated_width() - size_) / 2.0, (area_.get_allocated_height() - size_) / 2.0);
    paint_(cr, size_, selected_);
    return true;
  });
  add(area_);
  area_.show();
}

void GardenChoiceButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected) {
    get_style_context()->add_class("selected");
    // The false adds the flag to the current ones, so states such as hover or focus are kept.
    set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
  } else {
    get_style_context()->remove_class("selected");
    unset_state_flags(Gtk::STATE_FLAG_CHECKED);
  }
  area_.queue_draw();
}

void GardenChoiceButton::setSize(int size) {
  if (size_ == size) return;
  size_ = size;
  area_.set_size_request(size, size);
}

void GardenChoiceButton::setName(const Glib::ustring& name) {
  set_tooltip_text(name);
  setAccessibleName(*this, name);
}

}  // namespace melliwax
