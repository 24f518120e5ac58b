#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melliwax {

// One entry of an IconDropDown: a Material icon in its own colour and a one-line text.
struct DropDownEntry {
  std::string id{};
  std::string text{};
  char32_t icon = 0;                     // none when 0
  std::optional<std::uint32_t> color{};  // ARGB; the text colour when none
};

// A filled, rounded field showing the chosen entry; pressing it opens the list of entries.
class IconDropDown : public Gtk::Button {
 public:
  IconDropDown(const Glib::ustring& accessibleName, std::vector<DropDownEntry> entries);

  // Shows the entry with this id (nothing shown when no entry has it).
  void select(const std::string& id);
  const std::string& selectedId() const { return selected_; }

  // Emitted when the user picks an entry (not on select()).
  sigc::signal<void(const std::string&)>& signalChosen() { return chosen_; }

 private:
  void showEntry(Gtk::Box& box, const DropDownEntry* entry, bool field);
  void openMenu();

  std::vector<DropDownEntry> entries_;
  std::string selected_;
  Gtk::Box field_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box current_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Popover popover_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  sigc::signal<void(const std::string&)> chosen_;
};

}  // namespace melliwax
