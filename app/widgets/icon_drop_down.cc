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
  // A long list scrolls inside the window rather than being pushed beside the field.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.add(list_);
  popover_.add(scroller_);
  scroller_.show_all();
  signal_clicked().connect(sigc::mem_fun(*this, &IconDropDown::openMenu));
  show_all_children();
}

void IconDropDown::openMenu() {
  // The menu lines up with the field's edges: the list gets the field's width less the
  // menu's own frame.
  auto style = popover_.get_style_context();
  const Gtk::Border padding = style->get_padding(style->get_state());
  const Gtk::Border border = style->get_border(style->get_state());
  const int frameWidth = padding.get_left() + padding.get_right() + border.get_left() + border.get_right() +
                         2 * static_cast<int>(popover_.get_border_width());
  const int frameHeight = padding.get_top() + padding.get_bottom() + border.get_top() + border.get_bottom() +
                          2 * static_cast<int>(popover_.get_border_width());
  const int width = std::max(0, get_allocated_width() - frameWidth);
  list_.set_size_request(width, -1);

  // It opens below the field when the list fits there or there is more room below than above;
  // otherwise above. Either way it stays inside the window, scrolling what does not fit.
  int listHeight = 0;
  int unused = 0;
  list_.get_preferred_height_for_width(width, listHeight, unused);
  int roomBelow = listHeight;
  int roomAbove = 0;
  if (Gtk::Widget* window = get_toplevel(); window != nullptr && window != this) {
    int x = 0;
    int y = 0;
    translate_coordinates(*window, 0, 0, x, y);
    // Room for the arrow and the shadow around the menu, and a little air.
    constexpr int kMargin = 40;
    roomBelow = window->get_allocated_height() - (y + get_allocated_height()) - frameHeight - kMargin;
    roomAbove = y - frameHeight - kMargin;
  }
  const bool below = listHeight <= roomBelow || roomBelow >= roomAbove;
  popover_.set_position(below ? Gtk::POS_BOTTOM : Gtk::POS_TOP);
  scroller_.set_max_content_height(std::max(std::min(listHeight, below ? roomBelow : roomAbove), 48));
  popover_.popup();
  if (auto* row = list_.get_row_at_index(0)) row->grab_focus();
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
