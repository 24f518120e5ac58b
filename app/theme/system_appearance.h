#pragma once

#include <gio/gio.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace melliwax {

// Whether the desktop asks for a dark appearance, for the "system" theme mode. The desktop
// portal's colour-scheme setting decides when it states a preference; otherwise the GTK
// settings as the desktop set them (prefer-dark, or a theme whose name ends in "-dark").
class SystemAppearance {
 public:
  static SystemAppearance& instance();

  SystemAppearance();
  ~SystemAppearance();
  SystemAppearance(const SystemAppearance&) = delete;
  SystemAppearance& operator=(const SystemAppearance&) = delete;

  // Notes the GTK settings before the application's theme overrides them, asks the portal
  // and follows its changes; `ready` runs once the portal answered or is known to be absent.
  // Runs on `bus` (null: the session bus, when there is one).
  void start(std::function<void()> ready, GDBusConnection* bus = nullptr);

  bool prefersDark() const;

  // Emitted when the answer of prefersDark() may have changed.
  sigc::signal<void()>& signalChanged() { return changed_; }

  // The portal's org.freedesktop.appearance color-scheme: 1 dark, 2 light, anything else
  // (0 "no preference") none.
  static std::optional<bool> portalPreference(std::uint32_t colorScheme);
  // The GTK fallback.
  static bool gtkPrefersDark(bool preferDarkTheme, const std::string& themeName);

 private:
  // The portal answered (null: it failed or is absent).
  void readDone(GVariant* reply);
  static void onSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
  void notePortalValue(GVariant* value);
  void noteGtkSettings();

  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  GCancellable* cancellable_ = nullptr;
  std::function<void()> ready_;
  std::optional<bool> portal_;
  bool gtkDark_ = false;
  sigc::signal<void()> changed_;
};

}  // namespace melliwax
