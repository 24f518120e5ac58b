/*
 * Loads a screen's rules once for the current palette, then again on each theme change.
 */
#include "theme/screen_stylesheet.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "theme/theme_state.h"

namespace melliwax {

void installScreenStylesheet(std::function<std::string(bool dark)> build) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(build(isDark()));
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // The slot owns the provider and `build` and is not disconnected here, so whatever `build`
  // captures must stay valid as long as theme changes can occur.
  signalThemeChanged().connect(
      [provider, build = std::move(build)] { provider->load_from_data(build(isDark())); });
}

}  // namespace melliwax
