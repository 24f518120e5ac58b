#include "widgets/icon_drop_down.h"

#include <algorithm>

#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

Gtk::Widget* entryIcon(const DropDownEntry& entry) {
  return entry.color ? makeIcon(entry.icon, 22, *entry.color) : makeIcon(entry.icon, 22);
}

}  // namespace

IconDropDown::IconDropDown(const Glib::ustring& accessibleName, std::vector<DropDownEntry> entries)
    : entries_(std::move(entries)) {
  get_style_context()->add_class("kit-drop-down");
  setAccessibleName(*this, accessibleName);
  current_.set_hexpand(true);
  field_.pack_start(current_, true, true);
  field_.pack_end(*makeIcon(AppIcons::expandMore, 24), false, false);
  add(field_);

  popover_.set_relative_to(*this);
  popover_.set_position(Gtk::POS_BOTTOM);
  popover_.get_style_context()->add_class("kit-drop-down-menu");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_activate_on_single_click(true);
  for (const DropDownEntry& entry : entries_) {
    auto* row = Gtk::manage(new Gtk::ListBoxRow());
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    showEntry(*box, &entry, false);
    row->add(*box);
    setAccessibleName(*row, entry.text);
    list_.append(*row);
  }
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const std::string id = entries_[static_cast<std::size_t>(row->get_index())].id;
    popover_.popdown();
    select(id);
    chosen_.emit(id);
  });
  popover_.add(list_);
  list_.show_all();
  signal_clicked().connect([this] {
    // The menu lines up with the field's edges: the list gets the field's width less the
    // menu's own frame.
    auto style = popover_.get_style_context();
    const Gtk::Border padding = style->get_padding(style->get_state());
    const Gtk::Border border = style->get_border(style->get_state());
    const int frame = padding.get_left() + padding.get_right() + border.get_left() + border.get_right() +
                      2 * static_cast<int>(popover_.get_border_width());
    list_.set_size_request(std::max(0, get_allocated_width() - frame), -1);
    popover_.popup();
    if (auto* row = list_.get_row_at_index(0)) row->grab_focus();
  });
  show_all_children();
}

void IconDropDown::select(const std::string& id) {
  selected_.clear();
  const DropDownEntry* shown = nullptr;
  for (const DropDownEntry& entry : entries_) {
    if (entry.id == id) {
      shown = &entry;
      selected_ = id;
      break;
    }
  }
  showEntry(current_, shown, true);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* row = list_.get_row_at_index(static_cast<int>(i));
    if (entries_[i].id == selected_) {
      row->get_style_context()->add_class("selected-entry");
    } else {
      row->get_style_context()->remove_class("selected-entry");
    }
  }
}

void IconDropDown::showEntry(Gtk::Box& box, const DropDownEntry* entry, bool field) {
  for (Gtk::Widget* child : box.get_children()) box.remove(*child);
  if (entry == nullptr) return;
  if (entry->icon != 0) box.pack_start(*entryIcon(*entry), false, false);
  auto* text = Gtk::manage(new Gtk::Label(entry->text));
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  // In the menu a long text must not widen it past the field: it takes the width it is given.
  if (!field) text->set_max_width_chars(1);
  text->set_xalign(0);
  text->get_style_context()->add_class(field ? "body-large" : "body-medium");
  box.pack_start(*text, true, true);
  box.show_all();
}

}  // namespace melliwax
