/*
 * Hands each plug-in a registrar bound to the shared registry and its current view, and empties
 * that registry again on request. A registrar keeps the view it was created with, so attach the
 * view first.
 */
#include "plugin_registry.h"

namespace melliwax::plugins {

PluginRegistrar::PluginRegistrar(PluginRegistry& registry, GtkWidget* view, std::string pluginName)
    : registry_(registry), view_(view), pluginName_(std::move(pluginName)) {}

GtkWindow* PluginRegistrar::window() const {
  if (view_ == nullptr) return nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view_);
  // For a widget outside any window, GTK returns the topmost ancestor, perhaps the widget itself,
  // hence the type check.
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

PluginRegistry& PluginRegistry::instance() {
  static PluginRegistry registry;
  return registry;
}

std::unique_ptr<PluginRegistrar> PluginRegistry::registrarForPlugin(const std::string& pluginName) {
  registered_.push_back(pluginName);
  return std::make_unique<PluginRegistrar>(*this, view_, pluginName);
}

void PluginRegistry::clear() {
  view_ = nullptr;
  registered_.clear();
  windowManager_.reset();
  screenInfo_.reset();
  tray_.reset();
  urlLauncher_.reset();
  audioPlayers_.reset();
  timezoneLookup_.reset();
  deepLinks_.reset();
}

}  // namespace melliwax::plugins
