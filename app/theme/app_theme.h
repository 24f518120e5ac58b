#pragma once

#include <string>

#include <gtkmm/cssprovider.h>

#include "theme/color_scheme.h"

namespace melliwax {

// The application's look: one stylesheet per colour scheme, installed on the default screen.
//
// The stylesheet starts with a named colour for every role of the scheme (`@primary`,
// `@on_primary`, `@surface_container_highest`, ... the role names in snake case, plus the derived
// surfaces `@surface_container_low`, `@surface_container` and `@surface_container_high`), so the
// kit's own part (kitStylesheet) and screens refer to roles by name. Generic classes: .card, .pill,
// buttons .filled / .tonal / .outlined / .text-button, and the type classes of AppTypography.
class AppTheme {
 public:
  static AppTheme& instance();

  // Installs the stylesheet of the dark or light scheme, replacing the one installed before; every
  // open widget restyles. Sets isDark() to match.
  static void apply(bool dark);

  // The whole stylesheet of a scheme, the kit's part included.
  static std::string stylesheet(const ColorScheme& scheme, bool dark);

 private:
  AppTheme() = default;
  void install(bool dark);

  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string installed_;
};

}  // namespace melliwax
