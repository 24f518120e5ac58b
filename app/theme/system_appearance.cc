/*
 * Works out whether the desktop wants a dark look from two sources: a snapshot of the GTK settings
 * and the portal's colour scheme. start() takes the snapshot, subscribes to portal changes and
 * then asks for the current value. The reply and later change signals both end in
 * notePortalValue(), and prefersDark() combines the two sources.
 */
#include "theme/system_appearance.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "utils/desktop_portal.h"

namespace melliwax {

namespace {

constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";
// Bounds how long a slow portal can hold back the `ready` callback.
constexpr int kPortalTimeoutMs = 1000;

// Read answers a variant that (depending on the portal's version) holds the value directly
// or wrapped once more.
GVariant* unwrap(GVariant* value) {
  // Takes a reference of its own, so each round can release the current layer and the caller still
  // owns `value`. The result must be unreferenced by the caller.
  GVariant* current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  return current;
}

}  // namespace

SystemAppearance& SystemAppearance::instance() {
  static SystemAppearance appearance;
  return appearance;
}

SystemAppearance::SystemAppearance() = default;

// The signal subscription carries a bare `this`, so it has to end before the object goes; it needs
// the connection, which is therefore released last.
SystemAppearance::~SystemAppearance() {
  if (cancellable_ != nullptr) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (bus_ != nullptr) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
}

std::optional<bool> SystemAppearance::portalPreference(std::uint32_t colorScheme) {
  if (colorScheme == 1) return true;
  if (colorScheme == 2) return false;
  return std::nullopt;
}

bool SystemAppearance::gtkPrefersDark(bool preferDarkTheme, const std::string& themeName) {
  if (preferDarkTheme) return true;
  std::string lower = themeName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The length check comes first because the subtraction is unsigned and would wrap for short
  // names. "Adwaita-dark" has 12 characters, so the last 5 are compared from position 7.
  constexpr std::string_view kSuffix = "-dark";
  return lower.size() >= kSuffix.size() &&
         lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// A portal answer of "light" also wins over a dark GTK theme; only an empty optional lets the GTK
// snapshot decide.
bool SystemAppearance::prefersDark() const { return portal_.value_or(gtkDark_); }

void SystemAppearance::noteGtkSettings() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName,
               nullptr);
  // g_object_get() hands over a copy of the theme name, which is freed once the check is done.
  gtkDark_ = gtkPrefersDark(preferDark, themeName != nullptr ? themeName : "");
  g_free(themeName);
}

void SystemAppearance::start(std::function<void()> ready, GDBusConnection* bus) {
  // Must run before the application's theme is applied, since that writes the same prefer-dark
  // property and the snapshot would then show our own choice.
  noteGtkSettings();
  ready_ = std::move(ready);
  bus_ = portalBus(bus);
  if (bus_ == nullptr) {
    // Emptying ready_ before the call makes the callback run at most once and releases what it
    // captured.
    if (auto done = std::exchange(ready_, nullptr)) done();
    return;
  }
  // Subscribed before the Read call, so a change made while the answer is on its way is not
  // missed. The namespace is matched against the signal's first argument.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, kSettingsInterface, "SettingChanged",
                                                     kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &SystemAppearance::onSettingChanged, this, nullptr);
  cancellable_ = g_cancellable_new();
  callPortal(bus_,
             {.interface = kSettingsInterface,
              .method = "Read",
              .parameters = g_variant_new("(ss)", kNamespace, kKey),
              .replyType = G_VARIANT_TYPE("(v)"),
              .flags = G_DBUS_CALL_FLAGS_NO_AUTO_START,
              .timeoutMs = kPortalTimeoutMs},
             cancellable_, [this](GVariant* reply, const GError*) { readDone(reply); });
}

// A failed call leaves portal_ as it was, but `ready` still runs, so start-up does not depend on
// the portal answering.
void SystemAppearance::readDone(GVariant* reply) {
  if (reply != nullptr) {
    GVariant* value = g_variant_get_child_value(reply, 0);
    notePortalValue(value);
    g_variant_unref(value);
  }
  if (auto done = std::exchange(ready_, nullptr)) done();
}

void SystemAppearance::onSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar*, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // With "&s" the strings are borrowed from `parameters` and must not be freed; `value` is a new
  // reference and is released below, whether or not the key matched.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
    auto* appearance = static_cast<SystemAppearance*>(self);
    appearance->notePortalValue(value);
    appearance->changed_.emit();
  }
  g_variant_unref(value);
}

void SystemAppearance::notePortalValue(GVariant* value) {
  GVariant* scheme = unwrap(value);
  // A value of another type counts as no preference and clears an earlier one, which hands the
  // decision back to the GTK snapshot.
  portal_ = g_variant_is_of_type(scheme, G_VARIANT_TYPE_UINT32)
                ? portalPreference(g_variant_get_uint32(scheme))
                : std::nullopt;
  g_variant_unref(scheme);
}

}  // namespace melliwax
