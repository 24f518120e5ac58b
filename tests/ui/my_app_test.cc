/*
 * Checks how the application root widget reacts to theme, language, keyboard, window close and
 * tray input, using fakes for the desktop around it. The fixture builds real settings stores over
 * a temporary database and hands them to MyApp through services(). A test then changes a store or
 * a fake and looks at the global theme or language, the fade, the fake window's calls or the quit
 * counter. Portal answers and signals travel over D-Bus, so those tests must run the main loop
 * before they look.
 */
#include "my_app.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "dbus_test_peer.h"
#include "fake_platform.h"
#include "l10n/app_localizations.h"
#include "scoped_language.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "theme/theme_state.h"
#include "ui_events.h"

namespace melliwax {
namespace {

using testing::DbusTestPeer;
using testing::TempAppDatabase;
using testing::TempDir;

// Just Read is described here, because the peer answers that call alone. It takes two strings and
// returns one variant, so the handler's reply must have the type (v).
constexpr char kPortalXml[] = R"xml(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/><arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
  </interface>
</node>)xml";

// A desktop portal whose colour scheme the test sets.
struct FakePortal {
  // The handler captures this and reads the member on every call, so a later change() also alters
  // what Read returns. The explicit this-> is needed because the constructor parameter has the
  // same name.
  explicit FakePortal(std::uint32_t scheme) : scheme(scheme) {
    peer.serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kPortalXml,
               [this](const std::string&, GVariant* parameters) -> GVariant* {
                 // The &s format lends pointers into parameters instead of copying. They are valid
                 // only while parameters lives, so the text is copied into reads.
                 const gchar* ns = nullptr;
                 const gchar* key = nullptr;
                 g_variant_get(parameters, "(&s&s)", &ns, &key);
                 reads.push_back(std::string(ns) + " " + key);
                 // Older portals wrap the value once more.
                 return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(this->scheme)));
               });
  }
  // The member is set before the signal goes out, so a Read made in response agrees with it. The
  // signal carries its value in a single variant, unlike the doubly wrapped Read reply.
  void change(std::uint32_t value) {
    scheme = value;
    g_dbus_connection_emit_signal(
        peer.connection(), nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(value)),
        nullptr);
  }

  DbusTestPeer peer;
  std::uint32_t scheme;
  std::vector<std::string> reads;
};

// Member order matters: each store uses the one declared above it, and destruction runs in
// reverse.
class MyAppTest : public ::testing::Test {
 protected:
  // The appearance is a parameter so that a test can pass one it has started against a fake
  // portal. Both quit callbacks raise the same counter, so quits_ counts requests from the window
  // and from the tray alike.
  MyApp::Services services(SystemAppearance& appearance) {
    return {themes_,
            locales_,
            appearance,
            [this] { ++quits_; },
            [](const std::optional<ActiveFocusSession>&) { return std::make_unique<Gtk::Label>("home"); },
            [this] {
              return std::make_unique<DesktopEvents>(DesktopEvents::Services{
                  locales_, windowService_, [this] { return &window_; }, [this] { return &tray_; },
                  [](LocaleStore::Choice) {}, [this] { ++quits_; }});
            }};
  }

  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  TimerSettingsStore settings_{database_.database};
  ThemeStore themes_{settings_};
  LocaleStore locales_{settings_};
  // Never started, for tests in which the desktop's preference plays no part.
  SystemAppearance idleAppearance_;
  testing::FakeWindowManager window_;
  testing::FakeTray tray_;
  WindowService windowService_{[this]() -> plugins::WindowManager& { return window_; }};
  int quits_ = 0;
  // Last, so the interface is English again before the rest is taken down.
  testing::ScopedLanguage language_{AppLanguage::english};
};

TEST(SystemAppearanceRules, PortalAndGtkFallback) {
  // Only 1 (dark) and 2 (light) express a preference. 0 and the unknown value 3 give nullopt,
  // which leaves the decision to the GTK settings.
  EXPECT_EQ(SystemAppearance::portalPreference(0), std::nullopt);
  EXPECT_EQ(SystemAppearance::portalPreference(1), true);
  EXPECT_EQ(SystemAppearance::portalPreference(2), false);
  EXPECT_EQ(SystemAppearance::portalPreference(3), std::nullopt);
  // The flag wins over the name. Otherwise the name must end in "-dark" in either letter case:
  // "Yaru-Dark" counts, while "darkness" does not.
  const std::vector<std::tuple<bool, std::string, bool>> cases = {
      {false, "Adwaita", false}, {false, "Adwaita-dark", true}, {false, "Yaru-Dark", true},
      {true, "Adwaita", true},   {false, "darkness", false},    {false, "", false}};
  for (const auto& [preferDark, name, expected] : cases) {
    EXPECT_EQ(SystemAppearance::gtkPrefersDark(preferDark, name), expected) << name;
  }
}

TEST_F(MyAppTest, TheThemeModeSetsIsDarkAndSystemFollowsThePortal) {
  FakePortal portal(1);
  SystemAppearance appearance;
  bool ready = false;
  // The portal has to be serving before this call, and the answer arrives through the main loop,
  // hence the wait for ready.
  appearance.start([&ready] { ready = true; }, portal.peer.connection());
  ASSERT_TRUE(testing::runUntil([&] { return ready; }));
  EXPECT_EQ(portal.reads, std::vector<std::string>{"org.freedesktop.appearance color-scheme"});

  MyApp app(std::nullopt, services(appearance));
  EXPECT_TRUE(isDark()) << "system mode, portal prefers dark";
  themes_.setMode(ThemeMode::light);
  EXPECT_FALSE(isDark());
  // The expected result is no change, so there is no condition to wait for. Pumping gives the
  // signal time to arrive and do harm if it were wrongly obeyed.
  portal.change(1);
  testing::pump(100);
  EXPECT_FALSE(isDark()) << "light mode ignores the desktop";
  themes_.setMode(ThemeMode::dark);
  EXPECT_TRUE(isDark());
  themes_.setMode(ThemeMode::system);
  EXPECT_TRUE(isDark());
  portal.change(2);
  EXPECT_TRUE(testing::runUntil([] { return !isDark(); })) << "the desktop switched to light";
  portal.change(0);
  testing::pump(100);
  EXPECT_EQ(isDark(), appearance.prefersDark()) << "no preference: the GTK settings decide";
}

TEST_F(MyAppTest, WithoutAPortalTheGtkThemeDecides) {
  GtkSettings* gtkSettings = gtk_settings_get_default();
  // The prefer-dark flag is switched off so that the theme name alone can produce the dark result.
  g_object_set(gtkSettings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita-dark",
               nullptr);
  SystemAppearance appearance;
  bool ready = false;
  appearance.start([&ready] { ready = true; });
  ASSERT_TRUE(testing::runUntil([&] { return ready; }));
  EXPECT_TRUE(appearance.prefersDark());
  // The default GTK settings are shared by the whole process, so the dark name must not stay for
  // later tests.
  g_object_set(gtkSettings, "gtk-theme-name", "Adwaita", nullptr);
}

TEST_F(MyAppTest, ASwitchOnScreenFadesFromTheOldLookAndOffScreenItDoesNot) {
  MyApp app(std::nullopt, services(idleAppearance_));
  themes_.setMode(ThemeMode::dark);
  EXPECT_FALSE(app.themeFade().fading()) << "nothing to fade before the window is shown";

  Gtk::Window window;
  testing::showInWindow(window, app, 800, 600);
  themes_.setMode(ThemeMode::light);
  EXPECT_FALSE(isDark()) << "the new theme applies at once, under the fading picture";
  EXPECT_TRUE(app.themeFade().fading());
  EXPECT_TRUE(testing::runUntil([&] { return !app.themeFade().fading(); }, 2000)) << "the fade ends";

  // No main loop runs between these two calls, so the second arrives while the first fade is still
  // going. The mode ends up light again, yet a fade must still be running.
  themes_.setMode(ThemeMode::dark);
  themes_.setMode(ThemeMode::light);
  EXPECT_TRUE(app.themeFade().fading()) << "a second switch during a fade starts a new one";
  EXPECT_TRUE(testing::runUntil([&] { return !app.themeFade().fading(); }, 2000));
}

TEST_F(MyAppTest, TheLanguageIsTheStoredChoiceOrTheEnvironments) {
  // The database is new and holds no language choice, and the fixture has set English, so Chinese
  // can only come from this variable when MyApp is built.
  testing::ScopedEnv systemLanguage("LANGUAGE", "zh_TW");
  MyApp app(std::nullopt, services(idleAppearance_));
  EXPECT_EQ(AppLocalizations::active(), AppLanguage::chinese) << "following the system";
  locales_.setLocale(AppLanguage::english);
  EXPECT_EQ(AppLocalizations::active(), AppLanguage::english);
  locales_.setLocale(AppLanguage::chinese);
  EXPECT_EQ(AppLocalizations::active(), AppLanguage::chinese);
  testing::ScopedEnv unsupportedLanguage("LANGUAGE", "fr_FR");
  // Clearing the stored choice makes the environment count again, now with the value set just
  // above.
  locales_.setLocale(std::nullopt);
  EXPECT_EQ(AppLocalizations::active(), AppLanguage::english)
      << "an unsupported system language shows English";
}

TEST_F(MyAppTest, ControlQQuitsFromAnywhereInTheWindow) {
  Gtk::Window window;
  MyApp app(std::nullopt, services(idleAppearance_));
  testing::showInWindow(window, app, 800, 600);
  // The key goes to the home widget, not to the root, so the shortcut has to work from a
  // descendant. A plain q must stay free for typing.
  testing::sendKey(app.home(), GDK_KEY_q);
  EXPECT_EQ(quits_, 0);

  testing::sendKey(app.home(), GDK_KEY_q, GDK_CONTROL_MASK);
  EXPECT_EQ(quits_, 1);
}

// The close button and the tray belong to the root, not to one screen: on the first start the
// window shows onboarding, and they must work there as well.
TEST_F(MyAppTest, TheCloseButtonAndTheTrayWorkWhateverTheHomeShows) {
  tray_.setIcon("tray_icon.png");
  Gtk::Window window;
  MyApp app(std::nullopt, services(idleAppearance_));
  testing::showInWindow(window, app, 800, 600);
  // Closing hides the window instead of quitting. The final count of 1 confirms it, since only the
  // tray's quit entry may add to it.
  window_.requestClose();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"hide"});
  tray_.choose("show");
  EXPECT_TRUE(window_.visible);
  tray_.choose("quit");
  EXPECT_EQ(quits_, 1);
}

}  // namespace
}  // namespace melliwax
