#pragma once

#include <gio/gio.h>

#include <functional>

namespace melliwax {

inline constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

// `bus` with a reference of its own, or the session bus when `bus` is null; null when there is
// no session bus either. The caller unrefs it.
GDBusConnection* portalBus(GDBusConnection* bus);

// One method call on the desktop portal.
struct PortalCall {
  const char* path = kPortalPath;
  const char* interface = nullptr;
  const char* method = nullptr;
  GVariant* parameters = nullptr;  // floating; the call takes it
  const GVariantType* replyType = nullptr;
  GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE;
  int timeoutMs = -1;
};

// Receives the reply (null on failure) and the error (null on success); both are released
// after it returns.
using PortalReplied = std::function<void(GVariant* reply, const GError* error)>;

// Calls the portal without waiting; `replied` (when given) runs from the main loop. It never
// runs once `cancellable` is cancelled, so it may use an object that cancels its calls when it
// goes away.
void callPortal(GDBusConnection* bus, const PortalCall& call, GCancellable* cancellable = nullptr,
                PortalReplied replied = {});

}  // namespace melliwax
