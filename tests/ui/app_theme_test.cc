/*
 * Checks the light and dark colour schemes as GTK applies them: both stylesheets must parse, and
 * colours read back from real widgets must equal those of the scheme. AppTheme::apply changes
 * state shared by the whole program, namely the dark flag and the default GTK settings. Each test
 * therefore applies the scheme it needs before reading anything, and the two that read widget
 * colours turn animations off first and end on the light scheme.
 */
#include "theme/app_theme.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "theme/app_colors.h"
#include "theme/app_dark_colors.h"
#include "theme/theme_state.h"

namespace melliwax {
namespace {

// Packs a GTK colour, whose channels run from 0 to 1, into the 0xAARRGGBB form of the schemes.
// Adding 0.5 rounds to the nearest step: 0.5 * 255 = 127.5 becomes 128, or 0x80. The bytes are
// unsigned, so shifting an alpha of 255 by 24 bits does not overflow.
std::uint32_t argbOf(const Gdk::RGBA& rgba) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(v * 255 + 0.5); };
  return byte(rgba.get_alpha()) << 24 | byte(rgba.get_red()) << 16 | byte(rgba.get_green()) << 8 |
         byte(rgba.get_blue());
}

TEST(AppThemeTest, BothStylesheetsParseWithoutErrors) {
  for (bool dark : {false, true}) {
    const auto provider = Gtk::CssProvider::create();
    std::vector<std::string> errors;
    // Connected before loading, because the errors are signalled while load_from_data runs.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
          errors.push_back(std::to_string(section->get_start_line() + 1) + ": " + error.what());
        });
    provider->load_from_data(
        AppTheme::stylesheet(dark ? AppDarkColors::scheme() : AppColors::scheme(), dark));
    // The message part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << (dark ? "dark: " : "light: ") << errors.front();
  }
}

TEST(AppThemeTest, ApplyingTheSchemeInPlaceLeavesTheDarkThemeSettingAlone) {
  // Any write of the setting, even of the value it has, makes GTK load its theme again: a
  // start-up that applies the light scheme over the default paid for it.
  const auto settings = Gtk::Settings::get_default();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // This first call may write the setting while switching schemes. The counter is connected
    // after it and sees only the repeated call.
    AppTheme::apply(dark);
    int settingWrites = 0;
    auto connection = settings->connect_property_changed_with_return("gtk-application-prefer-dark-theme",
                                                                     [&settingWrites] { ++settingWrites; });
    AppTheme::apply(dark);
    EXPECT_EQ(settingWrites, 0);
    EXPECT_EQ(isDark(), dark);
    EXPECT_EQ(static_cast<bool>(settings->property_gtk_application_prefer_dark_theme()), dark);
    // The settings object lives on after this round, while the counter the handler refers to does
    // not.
    connection.disconnect();
  }
}

TEST(AppThemeTest, ApplySwitchesSchemeAndRestylesOpenWidgets) {
  // Buttons fade between colours; read the settled values.
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  Gtk::Window window;
  Gtk::Button button("Start");
  button.get_style_context()->add_class("filled");
  Gtk::Label title("Today");
  title.get_style_context()->add_class("title-large");
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  box.add(button);
  box.add(title);
  window.add(box);
  window.show_all();

  // Applied with the window already open, so the colours below can only be right if existing
  // widgets are restyled.
  AppTheme::apply(false);
  EXPECT_FALSE(isDark());
  EXPECT_EQ(argbOf(window.get_style_context()->get_background_color()), AppColors::scheme().surface);
  EXPECT_EQ(argbOf(button.get_style_context()->get_background_color()), AppColors::scheme().primary);
  EXPECT_EQ(argbOf(button.get_style_context()->get_color()), AppColors::scheme().onPrimary);

  int themeChanges = 0;
  // Connected after the light scheme is in place, so exactly one change, the switch to dark, is
  // counted.
  sigc::connection connection = signalThemeChanged().connect([&] { ++themeChanges; });
  AppTheme::apply(true);
  // Disconnected before the closing switch back to light and before the counter goes out of scope.
  connection.disconnect();
  EXPECT_TRUE(isDark());
  EXPECT_EQ(themeChanges, 1);
  EXPECT_EQ(argbOf(window.get_style_context()->get_background_color()), AppDarkColors::scheme().surface);
  EXPECT_EQ(argbOf(button.get_style_context()->get_background_color()), AppDarkColors::scheme().primary);
  EXPECT_EQ(argbOf(button.get_style_context()->get_color()), AppDarkColors::scheme().onPrimary);
  EXPECT_EQ(argbOf(title.get_style_context()->get_color()), AppDarkColors::scheme().onSurface);

  // Pango stores the size as points times PANGO_SCALE: 15 pt is 15360, and 15360 / 1024 / 0.75
  // gives 20 px.
  const Pango::FontDescription font = title.get_style_context()->get_font();
  EXPECT_EQ(font.get_weight(), Pango::WEIGHT_SEMIBOLD);
  // GTK reports CSS pixels as points (0.75 pt per px).
  EXPECT_DOUBLE_EQ(font.get_size() / double(PANGO_SCALE) / 0.75, 20.0);
  // The family can be a list with fallbacks, so the name is searched for within it.
  EXPECT_NE(std::string(font.get_family()).find("Plus Jakarta Sans"), std::string::npos);

  AppTheme::apply(false);
  EXPECT_EQ(argbOf(window.get_style_context()->get_background_color()), AppColors::scheme().surface);
}

TEST(AppThemeTest, ADisabledIconButtonLooksDisabled) {
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    AppTheme::apply(dark);
    Gtk::Window window;
    Gtk::Button icon;
    icon.get_style_context()->add_class("image-button");
    window.add(icon);
    window.show_all();
    // The flags are passed in because the colour depends on the state; after set_sensitive(false)
    // they include the insensitive one.
    const std::uint32_t enabled = argbOf(icon.get_style_context()->get_color(icon.get_state_flags()));
    icon.set_sensitive(false);
    const Gdk::RGBA disabled = icon.get_style_context()->get_color(icon.get_state_flags());
    EXPECT_NE(argbOf(disabled), enabled);
    // A different colour alone could still look active, so the alpha must also fall below one
    // half.
    EXPECT_LT(disabled.get_alpha(), 0.5) << "a share or back icon that does nothing is dimmed";
  }
  // Leaves the light scheme for whatever test runs next.
  AppTheme::apply(false);
}

}  // namespace
}  // namespace melliwax
