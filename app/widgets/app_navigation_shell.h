#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include <array>
#include <memory>
#include <string>

#include "widgets/app_icons.h"
#include "widgets/svg_picture.h"

namespace melliwax {

// One destination of the sidebar.
struct ShellDestination {
  char32_t icon;
  const char* english;
  const char* chinese;
  const char* keyPrefix;
};

// The four destinations, in sidebar order: Timer, Garden, Storage, Profile.
const std::array<ShellDestination, 4>& shellDestinations();

// The shell's layout: the 240-wide sidebar (logo, divider, the four destinations, space, the
// version footer's place) and the page area, which keeps the pages alive and shows the selected
// one, as large as the largest page needs. It holds no state of its own: the shell gives it the
// pages, the selected index and what a tap does.
class AppNavigationShell : public Gtk::Box {
 public:
  static constexpr int kSidebarWidth = 240;

  AppNavigationShell();

  // Replaces the four pages (the old ones are deleted); a page the shell has not built yet is
  // null and comes later through setPage.
  void setPages(std::array<std::unique_ptr<Gtk::Widget>, 4> pages);
  // Puts in the page of one destination, in place of the old one (deleted).
  void setPage(int index, std::unique_ptr<Gtk::Widget> page);
  void setSelectedIndex(int index);
  // Texts of the sidebar in the active language.
  void relabel();

  sigc::signal<void(int)>& signalItemTapped() { return itemTapped_; }

  Gtk::Button& item(int index) { return items_[index].button; }
  // Null while the shell has not built it.
  Gtk::Widget* page(int index) const { return pages_[index].get(); }
  Gtk::Widget* visiblePage() { return pageArea_.get_visible_child(); }
  // Where the version footer goes.
  Gtk::Box& footer() { return footer_; }

 private:
  struct Item {
    Gtk::Button button;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 14};
    Gtk::Label label;
  };

  Gtk::Box sidebar_{Gtk::ORIENTATION_VERTICAL, 0};
  SvgPictureView logo_{"icons/logo.svg", 80, 80};
  Gtk::Separator divider_;
  std::array<Item, 4> items_;
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Stack pageArea_;
  std::array<std::unique_ptr<Gtk::Widget>, 4> pages_;
  int selected_ = 0;
  sigc::signal<void(int)> itemTapped_;
};

}  // namespace melliwax
