/*
 * Shows the current theme mode as an icon and a translated word, redrawn on each change of mode or
 * language.
 */
#include "pages/profile_theme_mode_indicator.h"

#include "l10n/app_localizations.h"

namespace melliwax {

ProfileThemeModeIndicator::ProfileThemeModeIndicator(ThemeStore& theme)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  get_style_context()->add_class("profile-indicator");
  icon_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(icon_, false, false);
  label_.get_style_context()->add_class("body-medium");
  pack_start(label_, false, false);
  connections_ += theme.mode().signalChanged().connect([this](ThemeMode mode) { show(mode); });
  // The language signal carries no mode, so the store is read again; it is captured by reference
  // and must outlive this connection.
  connections_ += AppLocalizations::signalChanged().connect([this, &theme] { show(theme.mode().value()); });
  show(theme.mode().value());
  show_all_children();
}

std::string ProfileThemeModeIndicator::label(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return tr("Light", "浅色");
    case ThemeMode::dark:
      return tr("Dark", "深色");
    case ThemeMode::system:
      // Leaves the switch for the shared return below, which also covers a value outside the
      // enumerators.
      break;
  }
  return tr("System", "自动");
}

char32_t ProfileThemeModeIndicator::icon(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return AppIcons::lightMode;
    case ThemeMode::dark:
      return AppIcons::darkMode;
    case ThemeMode::system:
      break;
  }
  return AppIcons::brightnessAuto;
}

// Hides Gtk::Widget::show() inside this class.
void ProfileThemeModeIndicator::show(ThemeMode mode) {
  icon_.setIcon(icon(mode));
  label_.set_text(label(mode));
}

}  // namespace melliwax
