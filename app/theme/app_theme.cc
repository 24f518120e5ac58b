#include "theme/app_theme.h"

#include <gdkmm/screen.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "theme/app_colors.h"
#include "theme/app_dark_colors.h"
#include "theme/app_stylesheet.h"
#include "theme/app_typography.h"
#include "theme/theme_state.h"
#include "widgets/kit_stylesheet.h"

namespace melliwax {

AppTheme& AppTheme::instance() {
  static AppTheme theme;
  return theme;
}

void AppTheme::apply(bool dark) { instance().install(dark); }

std::string AppTheme::stylesheet(const ColorScheme& scheme, bool dark) {
  return appStylesheet(scheme, dark) + AppTypography::stylesheet() + kitStylesheet(scheme);
}

void AppTheme::install(bool dark) {
  const ColorScheme& scheme = dark ? AppDarkColors::scheme() : AppColors::scheme();
  const auto screen = Gdk::Screen::get_default();
  if (!provider_) {
    provider_ = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_screen(screen, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // Built-in widgets we do not restyle (file chooser, colour plumbing) follow the matching variant.
  // Setting the property, even to the value it has, makes GTK load its whole theme again.
  const auto settings = Gtk::Settings::get_for_screen(screen);
  if (settings->property_gtk_application_prefer_dark_theme() != dark) {
    settings->property_gtk_application_prefer_dark_theme() = dark;
  }
  // Parsing it again would restyle every open widget for nothing.
  std::string css = stylesheet(scheme, dark);
  if (css != installed_) {
    provider_->load_from_data(css);
    installed_ = std::move(css);
  }
  setIsDark(dark);
}

}  // namespace melliwax
