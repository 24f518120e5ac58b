/*
 * Lays out a weekday name over a day number inside a flat button once, then lets setDay refill the
 * same cell as often as needed.
 */
#include "widgets/storage_day_cell.h"

#include "widgets/widget_tree.h"

namespace melliwax {

StorageDayCell::StorageDayCell() {
  get_style_context()->add_class("storage-day-cell");
  set_relief(Gtk::RELIEF_NONE);
  weekday_.get_style_context()->add_class("storage-day-name");
  day_.get_style_context()->add_class("storage-day-circle");
  day_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(weekday_, false, false);
  column_.pack_start(day_, false, false);
  add(column_);
}

void StorageDayCell::setDay(const std::string& weekday, int dayOfMonth, bool enabled, bool selected,
                            const std::string& accessible) {
  weekday_.set_text(weekday);
  day_.set_text(std::to_string(dayOfMonth));
  // The flag and the style class change together; removing the class matters when a cell that was
  // selected is reused for another day.
  selected_ = selected;
  if (selected) {
    get_style_context()->add_class("selected");
  } else {
    get_style_context()->remove_class("selected");
  }
  // An insensitive button takes no clicks, so a disabled day needs no check in a click handler.
  set_sensitive(enabled);
  setAccessibleName(*this, accessible);
}

}  // namespace melliwax
