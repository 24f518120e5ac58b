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
  Gtk::Settings::get_for_screen(screen)->property_gtk_application_prefer_dark_theme() = dark;
  provider_->load_from_data(stylesheet(scheme, dark));
  setIsDark(dark);
}

}  // namespace melliwax
