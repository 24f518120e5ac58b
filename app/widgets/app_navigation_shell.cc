/*
 * Builds a sidebar of four buttons beside a stack of pages and keeps the two in step through one
 * selected index. A click only emits its index; the page changes when setSelectedIndex is called.
 * Pages can arrive before or after they are selected, and setPage brings up a late one if it is
 * the selected one. Indexes go straight into the arrays, so they must be 0 to 3.
 */
#include "widgets/app_navigation_shell.h"

#include <atkmm/object.h>

#include "l10n/app_localizations.h"
#include "widgets/widget_tree.h"

namespace melliwax {

// A row's position is also its index in items_ and pages_ and the number a tap emits, so
// reordering rows changes which page a button stands for.
const std::array<ShellDestination, 4>& shellDestinations() {
  static const std::array<ShellDestination, 4> destinations{{
      {AppIcons::timerOutlined, "Timer", "计时", "timer-"},
      {AppIcons::localFloristOutlined, "Garden", "花园", "garden-"},
      {AppIcons::inventory2Outlined, "Storage", "统计", "storage-"},
      {AppIcons::personOutlined, "Profile", "我的", "profile-"},
  }};
  return destinations;
}

AppNavigationShell::AppNavigationShell() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  sidebar_.get_style_context()->add_class("app-sidebar");
  sidebar_.set_size_request(kSidebarWidth, -1);
  sidebar_.set_hexpand(false);

  logo_.get_style_context()->add_class("sidebar-logo");
  logo_.set_halign(Gtk::ALIGN_CENTER);
  setAccessibleName(logo_, "melliwax");
  sidebar_.pack_start(logo_, Gtk::PACK_SHRINK);
  sidebar_.pack_start(divider_, Gtk::PACK_SHRINK);

  for (std::size_t index = 0; index < items_.size(); ++index) {
    Item& item = items_[index];
    item.button.get_style_context()->add_class("sidebar-item");
    item.button.set_relief(Gtk::RELIEF_NONE);
    item.row.pack_start(*makeIcon(shellDestinations()[index].icon, 22), Gtk::PACK_SHRINK);
    item.label.set_xalign(0);
    item.row.pack_start(item.label, Gtk::PACK_EXPAND_WIDGET);
    item.button.add(item.row);
    // The index is captured by value because the loop variable is gone by the time of a click.
    item.button.signal_clicked().connect([this, index] { itemTapped_.emit(static_cast<int>(index)); });
    sidebar_.pack_start(item.button, Gtk::PACK_SHRINK);
  }
  // The place of the version footer, which shows a newer published version.
  sidebar_.pack_end(footer_, Gtk::PACK_SHRINK);

  pageArea_.set_hexpand(true);
  pageArea_.set_vexpand(true);
  pageArea_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

  pack_start(sidebar_, Gtk::PACK_SHRINK);
  pack_start(pageArea_, Gtk::PACK_EXPAND_WIDGET);
  relabel();
  // No page exists yet, so this only marks the first button.
  setSelectedIndex(0);
  show_all();
}

void AppNavigationShell::relabel() {
  for (std::size_t index = 0; index < items_.size(); ++index) {
    const auto& destination = shellDestinations()[index];
    const std::string text = tr(destination.english, destination.chinese);
    items_[index].label.set_text(text);
    setAccessibleName(items_[index].button, text);
  }
}

void AppNavigationShell::setPages(std::array<std::unique_ptr<Gtk::Widget>, 4> pages) {
  for (std::size_t index = 0; index < pages.size(); ++index)
    setPage(static_cast<int>(index), std::move(pages[index]));
}

void AppNavigationShell::setPage(int index, std::unique_ptr<Gtk::Widget> page) {
  // pages_ owns the page and the stack only displays it. It is taken out of the stack while it
  // still exists, as the next assignment deletes it.
  if (pages_[index]) pageArea_.remove(*pages_[index]);
  pages_[index] = std::move(page);
  if (!pages_[index]) return;
  // A page built after the window was shown needs its contents shown too.
  pages_[index]->show_all();
  pageArea_.add(*pages_[index]);
  // A GTK stack shows the first visible child it gets, whatever its index, so the selected page
  // has to be asked for by name.
  if (index == selected_) pageArea_.set_visible_child(*pages_[index]);
}

void AppNavigationShell::setSelectedIndex(int index) {
  // Stored even when that page is still null, so that setPage can show it on arrival.
  selected_ = index;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto style = items_[i].button.get_style_context();
    const bool selected = static_cast<int>(i) == index;
    if (selected) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
    // Tells assistive technology what the style class shows on screen; the other buttons are
    // cleared so that one alone reads as selected.
    items_[i].button.get_accessible()->set_description(selected ? tr("Selected", "已选择") : "");
  }
  if (pages_[index]) pageArea_.set_visible_child(*pages_[index]);
}

}  // namespace melliwax
