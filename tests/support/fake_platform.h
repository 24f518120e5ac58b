/*
 * Stands in for the window manager, tray and URL launcher so that tests can run without a desktop.
 * Requests are written to public fields, or to a list the test supplies, and can be checked
 * afterwards. Events travel the other way: a test calls a method such as `requestClose()` or
 * `leftClick()`, which emits the signal inherited from the interface. Failures are chosen through
 * an enum value.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "registry/tray.h"
#include "registry/url_launcher.h"
#include "registry/window_manager.h"

namespace melliwax::testing {

// A window manager that records what it is asked to do and keeps the window's state.
class FakeWindowManager final : public plugins::WindowManager {
 public:
  void ensureInitialized() override { calls.push_back("ensureInitialized"); }
  // Runs the callback before returning and leaves no entry of its own in `calls`.
  void waitUntilReadyToShow(std::function<void()> prepared) override { prepared(); }
  // Showing does not clear `minimized`; among these methods only `restore()` does.
  void show() override { calls.push_back("show"), visible = true; }
  void hide() override { calls.push_back("hide"), visible = false; }
  void minimize() override { calls.push_back("minimize"), minimized = true; }
  void focus() override { calls.push_back("focus"); }
  void restore() override { calls.push_back("restore"), minimized = false; }
  bool isVisible() const override { return visible; }
  bool isMinimized() const override { return minimized; }
  bool isFullScreen() const override { return fullScreen; }
  void setFullScreen(bool value) override {
    // The value is part of the recorded text, so a test can check both the order and the argument
    // from `calls`.
    calls.push_back(value ? "setFullScreen(true)" : "setFullScreen(false)");
    fullScreen = value;
  }
  void setPreventClose(bool prevent) override {
    calls.push_back(prevent ? "setPreventClose(true)" : "setPreventClose(false)");
    preventClose = prevent;
  }
  bool isPreventClose() const override { return preventClose; }
  void destroy() override { calls.push_back("destroy"); }

  // What the window manager would report.
  void requestClose() { close_.emit(); }
  void leaveFullScreen() {
    // The flag is cleared before the signal, so a listener that asks `isFullScreen()` gets false.
    // Nothing is added to `calls`, which keeps this apart from a request by the program.
    fullScreen = false;
    leaveFullScreen_.emit();
  }

  std::vector<std::string> calls;
  bool visible = true;
  bool minimized = false;
  bool fullScreen = false;
  // This is only stored: `requestClose()` emits its signal whatever the value, and leaves the
  // window's state alone.
  bool preventClose = false;
};

// A tray that records its icon, tooltip and menu; it can play a desktop without a tray host
// or fail in other ways.
class FakeTray final : public plugins::Tray {
 public:
  // `noHost` makes all three setters throw `TrayUnavailable`, while the other two failures each
  // affect a single setter.
  enum class Failure { none, noHost, tooltipUnsupported, brokenIcon };

  void setIcon(const std::string& path) override {
    // The check comes before the assignment, so a failed call keeps the previous icon.
    fail(Failure::brokenIcon, "cannot load tray icon");
    icon = path;
  }
  void setToolTip(const std::string& text) override {
    // Thrown here because `fail()` would raise a plain `runtime_error` for this kind.
    if (failure == Failure::tooltipUnsupported) throw plugins::TrayUnavailable("no tooltips here");
    fail(Failure::none, "");
    toolTip = text;
  }
  void setContextMenu(const std::vector<plugins::TrayMenuItem>& items) override {
    // Passing `none` still lets `fail()` throw when there is no host.
    fail(Failure::none, "");
    menu = items;
  }
  void destroy() override { destroyed = true; }
  // An icon must have been set, and nothing here resets `destroyed`, so setting an icon after
  // `destroy()` does not show the tray again.
  bool isShown() const override { return failure != Failure::noHost && !icon.empty() && !destroyed; }

  void leftClick() { leftClick_.emit(); }
  void choose(const std::string& key) { menuItemClicked_.emit(key); }

  Failure failure = Failure::none;
  std::string icon;
  std::string toolTip;
  std::vector<plugins::TrayMenuItem> menu;
  bool destroyed = false;

 private:
  void fail(Failure kind, const char* message) {
    if (failure == Failure::noHost)
      throw plugins::TrayUnavailable("no StatusNotifierWatcher on the session bus");
    if (kind != Failure::none && failure == kind) throw std::runtime_error(message);
  }
};

// A launcher that records the addresses it is given and opens them, reports failure or throws.
class FakeUrlLauncher final : public plugins::UrlLauncher {
 public:
  enum class Behaviour { opens, reportsFailure, throws };

  FakeUrlLauncher(Behaviour behaviour, std::vector<std::string>& opened)
      : behaviour_(behaviour), opened_(opened) {}

  bool launch(const std::string& uri) override {
    // The address is recorded before the outcome is decided, so failed and throwing launches are
    // listed too.
    opened_.push_back(uri);
    if (behaviour_ == Behaviour::throws) throw std::runtime_error("no browser");
    return behaviour_ == Behaviour::opens;
  }

 private:
  Behaviour behaviour_;
  // The list belongs to the caller and must outlive the launcher; its entries remain readable
  // after the launcher is gone.
  std::vector<std::string>& opened_;
};

}  // namespace melliwax::testing
