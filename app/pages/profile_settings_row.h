#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <string>

#include "pages/garden_icon_circle.h"

namespace melliwax {

// A row of a profile section: the icon in a small tinted circle, the title, an optional trailing
// element and a chevron. The whole row is one button.
class ProfileSettingsRow : public Gtk::Button {
 public:
  // `trailing` (may be null) becomes part of the row.
  ProfileSettingsRow(char32_t icon, std::uint32_t iconColor, const std::string& title, Gtk::Widget* trailing,
                     std::function<void()> onTap);

  void setTitle(const std::string& title);
  // Draws the title in the muted text colour, for a row that should not catch the eye.
  void muteTitle();
  // What the trailing element says, so a screen reader hears it with the title ("Theme, Dark").
  void setDetail(const std::string& detail);
  std::string title() const { return title_.get_text(); }

 private:
  void updateAccessibleName();

  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  GardenIconCircle circle_{36};
  Gtk::Label title_;
  std::string detail_;
};

}  // namespace melliwax
