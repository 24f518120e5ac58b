#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

namespace melliwax {

// A rounded, bordered card of the profile page: its title in bold, then its rows, each after a
// thin divider.
class ProfileSettingsSection : public Gtk::Box {
 public:
  // The rows become part of the section.
  ProfileSettingsSection(const std::string& title, const std::vector<Gtk::Widget*>& rows);

  void setTitle(const std::string& title) { title_.set_text(title); }
  std::string title() const { return title_.get_text(); }

 private:
  Gtk::Label title_;
};

}  // namespace melliwax
