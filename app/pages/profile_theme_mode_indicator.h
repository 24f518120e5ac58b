#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "services/theme_store.h"
#include "utils/observable.h"
#include "widgets/app_icons.h"

namespace melliwax {

// The theme mode of ThemeStore as an icon and a word; it follows the store and the interface
// language.
class ProfileThemeModeIndicator : public Gtk::Box {
 public:
  explicit ProfileThemeModeIndicator(ThemeStore& theme);

  static std::string label(ThemeMode mode);
  static char32_t icon(ThemeMode mode);

  std::string text() const { return label_.get_text(); }
  char32_t shownIcon() const { return icon_.icon(); }

 private:
  void show(ThemeMode mode);

  IconView icon_{AppIcons::brightnessAuto, 18};
  Gtk::Label label_;
  ConnectionSet connections_;
};

}  // namespace melliwax
