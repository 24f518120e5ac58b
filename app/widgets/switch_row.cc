/*
 * A settings row with a title, an optional subtitle and a switch, where a click on the row flips
 * the switch as well. Both ways of switching end in the change of the switch's `active` property,
 * and its handler emits toggled_ unless setActive() is the cause.
 */
#include "widgets/switch_row.h"

#include "widgets/widget_tree.h"

namespace melliwax {

SwitchRow::SwitchRow(const Glib::ustring& title, const Glib::ustring& subtitle) {
  set_visible_window(false);
  get_style_context()->add_class("kit-switch-row");
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("body-large");
  texts_.pack_start(title_, false, false);
  // Without a subtitle the label is never packed, so it takes no space and the title stays
  // centred.
  if (!subtitle.empty()) {
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("body-small");
    subtitle_.get_style_context()->add_class("kit-muted");
    texts_.pack_start(subtitle_, false, false);
  }
  texts_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(texts_, true, true);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  setAccessibleName(switch_, title);
  row_.pack_end(switch_, false, false);
  add(row_);
  switch_.property_active().signal_changed().connect([this] {
    if (!updating_) toggled_.emit(switch_.get_active());
  });
  signal_button_release_event().connect([this](GdkEventButton* event) {
    if (event->button != 1) return false;
    // Doesn't emit toggled_ itself; the property handler above does, once.
    switch_.set_active(!switch_.get_active());
    return true;
  });
  show_all_children();
}

// For showing a stored value without reporting it as a user's choice. The flag works because the
// property handler runs inside set_active(), before it is cleared.
void SwitchRow::setActive(bool active) {
  updating_ = true;
  switch_.set_active(active);
  updating_ = false;
}

}  // namespace melliwax
