#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_players.h"
#include "deep_links.h"
#include "screen_info.h"
#include "timezone_lookup.h"
#include "tray.h"
#include "url_launcher.h"
#include "window_manager.h"

namespace melliwax::plugins {

// Raised when the app asks for a facility that no plug-in has registered.
class FacilityMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PluginRegistry;

// Handed to one plug-in while it registers: the view it serves and the registry it fills.
class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry& registry, GtkWidget* view, std::string pluginName);

  PluginRegistry& registry() const { return registry_; }
  GtkWidget* view() const { return view_; }
  // The top-level window holding the view; null before the view is placed in one.
  GtkWindow* window() const;
  const std::string& pluginName() const { return pluginName_; }

 private:
  PluginRegistry& registry_;
  GtkWidget* view_;
  std::string pluginName_;
};

// The platform facilities of the process. The runner's plug-ins fill it; the app logic
// reaches the platform only through it, so tests can put fakes in place.
class PluginRegistry {
 public:
  static PluginRegistry& instance();

  // The view the plug-ins serve; set by the engine view when it is created.
  void attachView(GtkWidget* view) { view_ = view; }
  GtkWidget* view() const { return view_; }

  std::unique_ptr<PluginRegistrar> registrarForPlugin(const std::string& pluginName);
  // Names of the plug-ins that asked for a registrar, in that order.
  const std::vector<std::string>& registeredPlugins() const { return registered_; }

  void setWindowManager(std::unique_ptr<WindowManager> facility) { windowManager_ = std::move(facility); }
  void setScreenInfo(std::unique_ptr<ScreenInfo> facility) { screenInfo_ = std::move(facility); }
  void setTray(std::unique_ptr<Tray> facility) { tray_ = std::move(facility); }
  void setUrlLauncher(std::unique_ptr<UrlLauncher> facility) { urlLauncher_ = std::move(facility); }
  void setAudioPlayers(std::unique_ptr<AudioPlayers> facility) { audioPlayers_ = std::move(facility); }
  void setTimezoneLookup(std::unique_ptr<TimezoneLookup> facility) { timezoneLookup_ = std::move(facility); }
  void setDeepLinks(std::unique_ptr<DeepLinks> facility) { deepLinks_ = std::move(facility); }

  WindowManager& windowManager() const { return require(windowManager_, "window manager"); }
  ScreenInfo& screenInfo() const { return require(screenInfo_, "screen information"); }
  Tray& tray() const { return require(tray_, "system tray"); }
  UrlLauncher& urlLauncher() const { return require(urlLauncher_, "URL launcher"); }
  AudioPlayers& audioPlayers() const { return require(audioPlayers_, "audio players"); }
  TimezoneLookup& timezoneLookup() const { return require(timezoneLookup_, "time-zone lookup"); }
  DeepLinks& deepLinks() const { return require(deepLinks_, "deep-link handling"); }

  // Drops every facility and the view (tests build their own set).
  void clear();

 private:
  template <typename T>
  static T& require(const std::unique_ptr<T>& facility, const char* what) {
    if (!facility) throw FacilityMissing(std::string("no ") + what + " plug-in is registered");
    return *facility;
  }

  GtkWidget* view_ = nullptr;
  std::vector<std::string> registered_;
  std::unique_ptr<WindowManager> windowManager_;
  std::unique_ptr<ScreenInfo> screenInfo_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<UrlLauncher> urlLauncher_;
  std::unique_ptr<AudioPlayers> audioPlayers_;
  std::unique_ptr<TimezoneLookup> timezoneLookup_;
  std::unique_ptr<DeepLinks> deepLinks_;
};

}  // namespace melliwax::plugins
