#include "widgets/app_navigation_shell.h"

#include <atkmm/object.h>
#include <glibmm/main.h>

#include "l10n/app_localizations.h"
#include "widgets/widget_tree.h"

namespace melliwax {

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
    item.button.signal_clicked().connect([this, index] { itemTapped_.emit(static_cast<int>(index)); });
    sidebar_.pack_start(item.button, Gtk::PACK_SHRINK);
  }
  // The place of the version footer, which shows a newer published version.
  sidebar_.pack_end(footer_, Gtk::PACK_SHRINK);

  pageArea_.set_hexpand(true);
  pageArea_.set_vexpand(true);
  pageArea_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // Until the first frame is drawn only the shown page is measured: the others' styles and sizes
  // are worked out right after it, when the area takes the room the largest page needs.
  pageArea_.set_homogeneous(false);
  firstFrame_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        firstFrame_.disconnect();
        connections_ += Glib::signal_idle().connect([this] {
          pageArea_.set_homogeneous(true);
          return false;
        });
        return false;
      },
      false);
  connections_ += firstFrame_;

  pack_start(sidebar_, Gtk::PACK_SHRINK);
  pack_start(pageArea_, Gtk::PACK_EXPAND_WIDGET);
  relabel();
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
  for (auto& page : pages_) {
    if (page) pageArea_.remove(*page);
  }
  pages_ = std::move(pages);
  // A page built for a new user after the window was shown needs its contents shown too.
  for (auto& page : pages_) {
    page->show_all();
    pageArea_.add(*page);
  }
  setSelectedIndex(selected_);
}

void AppNavigationShell::setSelectedIndex(int index) {
  selected_ = index;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto style = items_[i].button.get_style_context();
    const bool selected = static_cast<int>(i) == index;
    if (selected) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
    items_[i].button.get_accessible()->set_description(selected ? tr("Selected", "已选择") : "");
  }
  if (pages_[index]) pageArea_.set_visible_child(*pages_[index]);
}

}  // namespace melliwax
