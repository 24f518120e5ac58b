/*
 * Builds the root widget and keeps theme, language and the quit shortcut in step with their
 * sources. Changes of the stored mode or of the desktop's preference run through switchTheme,
 * which fades only when the look really changes. The key handler belongs to whichever window
 * currently holds the root, so it is moved whenever the widget hierarchy changes.
 */
#include "my_app.h"

#include "l10n/app_localizations.h"
#include "onboarding_gate.h"
#include "theme/app_theme.h"
#include "theme/theme_state.h"
#include "tray_setup.h"
#include "widgets/shell_stylesheet.h"

namespace melliwax {

// Filled by position, so the order here must match the fields of Services. The factories only run
// when the constructor calls them.
MyApp::Services MyApp::Services::shared() {
  return {ThemeStore::instance(),
          LocaleStore::instance(),
          SystemAppearance::instance(),
          [] { quitApp(); },
          [](const std::optional<ActiveFocusSession>& resumable) {
            return std::make_unique<OnboardingGate>(resumable);
          },
          [] { return std::make_unique<DesktopEvents>(DesktopEvents::Services::shared()); }};
}

MyApp::MyApp(std::optional<ActiveFocusSession> resumable) : MyApp(std::move(resumable), Services::shared()) {}

// Members initialise in declaration order: services_ comes first because the factories are taken
// from it, and home_ must exist before navigator_ receives a reference to it.
MyApp::MyApp(std::optional<ActiveFocusSession> resumable, Services services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      services_(std::move(services)),
      desktopEvents_(services_.desktopEvents()),
      // Theme and language are in place before the first page is built.
      home_((applyTheme(), installShellStylesheet(), applyLanguage(), services_.home(resumable))),
      navigator_(*home_),
      host_(navigator_) {
  pack_start(fade_, Gtk::PACK_EXPAND_WIDGET);
  connections_ +=
      services_.themes.mode().signalChanged().connect([this](const ThemeMode&) { switchTheme(); });
  connections_ += services_.appearance.signalChanged().connect([this] {
    // The desktop's preference counts only in system mode; a fixed light or dark choice ignores
    // it.
    if (services_.themes.mode().value() == ThemeMode::system) switchTheme();
  });
  connections_ += services_.locales.locale().signalChanged().connect(
      [this](const LocaleStore::Choice&) { applyLanguage(); });
  connections_ += signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
  show_all();
}

bool MyApp::wantsDark() const {
  switch (services_.themes.mode().value()) {
    case ThemeMode::dark:
      return true;
    case ThemeMode::light:
      return false;
    case ThemeMode::system:
      break;
  }
  return services_.appearance.prefersDark();
}

void MyApp::applyTheme() { AppTheme::apply(wantsDark()); }

void MyApp::switchTheme() {
  // Nothing to fade or restyle when the scheme stays (light to system on a light desktop).
  if (wantsDark() == isDark()) return;
  // The capture must come before applyTheme, while the old look is still there to fade from.
  fade_.capture(std::chrono::milliseconds(200));
  applyTheme();
}

void MyApp::applyLanguage() {
  AppLocalizations::setActive(effectiveLanguage(services_.locales.locale().value()));
}

void MyApp::attachToWindow() {
  // Outside a window get_toplevel returns some other widget, so the cast gives null and only the
  // old connection is dropped.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window == window_) return;
  windowConnections_.clear();
  window_ = window;
  if (window_ == nullptr) return;
  // The false puts the handler before the window's own key handling, so the shortcut is seen
  // before the focused widget gets the key.
  windowConnections_ +=
      window_->signal_key_press_event().connect(sigc::mem_fun(*this, &MyApp::onKeyPress), false);
}

bool MyApp::onKeyPress(GdkEventKey* event) {
  // The mask drops Caps Lock and Num Lock, and Caps Lock is why the capital Q is accepted too.
  // Shift stays in, so Ctrl+Shift+Q does not quit.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == GDK_CONTROL_MASK && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q)) {
    services_.quit();
    return true;
  }
  return false;
}

}  // namespace melliwax
