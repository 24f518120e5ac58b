/*
 * Answers work-area and scale queries from GDK. Each call looks the monitor up anew, so the
 * answers follow the window when it moves to another screen.
 */
#include "screen_info_plugin.h"

namespace {

using melliwax::plugins::PluginRegistrar;
using melliwax::plugins::ScreenRect;

class GdkScreenInfo final : public melliwax::plugins::ScreenInfo {
 public:
  explicit GdkScreenInfo(GtkWidget* view) : view_(view) {}

  ScreenRect workArea() const override {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor(), &area);
    return {area.x, area.y, area.width, area.height};
  }

  double scaleFactor() const override { return gdk_monitor_get_scale_factor(monitor()); }

 private:
  // Tries the window's monitor, then the primary one, then the first. The GdkWindow is null until
  // the top-level is realized, and a display need not name a primary monitor, so both fallbacks
  // are needed.
  GdkMonitor* monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* window = view_ != nullptr ? gtk_widget_get_window(gtk_widget_get_toplevel(view_)) : nullptr;
    GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window) : nullptr;
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    return monitor;
  }

  GtkWidget* view_;
};

}  // namespace

void screen_info_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setScreenInfo(std::make_unique<GdkScreenInfo>(registrar.view()));
}
