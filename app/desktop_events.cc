/*
 * Turns window and tray signals into showing, hiding, minimising or quitting. The window manager
 * and the tray are looked up at each use and may be null, so each result is checked. Closing a
 * full-screen window takes two steps: the close handler sets a flag and asks to leave full screen,
 * and the leave handler then puts the window away.
 */
#include "desktop_events.h"

#include "tray_setup.h"

namespace melliwax {

namespace {

// Turns the registry's exception for a missing facility into null; other exceptions pass through.
template <typename T>
T* facility(T& (plugins::PluginRegistry::*get)() const) {
  try {
    return &(plugins::PluginRegistry::instance().*get)();
  } catch (const plugins::FacilityMissing&) {
    return nullptr;
  }
}

}  // namespace

DesktopEvents::Services DesktopEvents::Services::shared() {
  return {LocaleStore::instance(),
          WindowService::instance(),
          [] { return facility(&plugins::PluginRegistry::windowManager); },
          [] { return facility(&plugins::PluginRegistry::tray); },
          [](LocaleStore::Choice language) { melliwax::initTray(language); },
          [] { quitApp(); }};
}

DesktopEvents::DesktopEvents(Services services) : services_(std::move(services)) {
  // Handlers are connected only here, so a facility that is missing now gets none later.
  if (auto* window = services_.windowManager()) {
    connections_ += window->signalClose().connect([this] { onWindowClose(); });
    connections_ += window->signalLeaveFullScreen().connect([this] { onWindowLeaveFullScreen(); });
  }
  if (auto* tray = services_.tray()) {
    connections_ += tray->signalLeftClick().connect([this] { services_.windowService.showAndActivate(); });
    connections_ +=
        tray->signalMenuItemClicked().connect([this](const std::string& key) { onTrayMenuItemClicked(key); });
  }
  connections_ += services_.locales.locale().signalChanged().connect(
      [this](const LocaleStore::Choice& language) { services_.initTray(language); });
}

void DesktopEvents::onWindowClose() {
  auto* window = services_.windowManager();
  if (window == nullptr) return;
  if (window->isFullScreen()) {
    // Set before the request, so the flag already holds if the leave signal is emitted during the
    // call.
    hideAfterLeavingFullScreen_ = true;
    window->setFullScreen(false);
  } else {
    putAway(*window);
  }
}

void DesktopEvents::onWindowLeaveFullScreen() {
  if (!hideAfterLeavingFullScreen_) return;
  // Cleared at once, so that the next time the user leaves full screen the window stays where it
  // is.
  hideAfterLeavingFullScreen_ = false;
  if (auto* window = services_.windowManager()) putAway(*window);
}

void DesktopEvents::putAway(plugins::WindowManager& window) {
  const auto* tray = services_.tray();
  if (tray != nullptr && tray->isShown()) {
    window.hide();
  } else {
    window.minimize();
  }
}

void DesktopEvents::onTrayMenuItemClicked(const std::string& key) {
  if (key == "show") {
    services_.windowService.showAndActivate();
  } else if (key == "quit") {
    services_.quit();
  }
}

}  // namespace melliwax
