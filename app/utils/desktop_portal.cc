/*
 * Sends asynchronous D-Bus calls to the desktop portal. callPortal() moves the reply function to
 * the heap, and finished() takes it back, runs it unless the call was cancelled, and then releases
 * the reply and the error.
 */
#include "utils/desktop_portal.h"

#include <memory>
#include <utility>

namespace melliwax {

namespace {

void finished(GObject* source, GAsyncResult* result, gpointer data) {
  // Taken over at once, so the heap copy is also freed for a cancelled call, where the function
  // does not run.
  const std::unique_ptr<PortalReplied> replied(static_cast<PortalReplied*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A cancelled call belongs to an object that is gone.
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) (*replied)(reply, error);
  if (reply != nullptr) g_variant_unref(reply);
  if (error != nullptr) g_error_free(error);
}

}  // namespace

GDBusConnection* portalBus(GDBusConnection* bus) {
  // g_bus_get_sync() returns a new reference too, so the caller owes one unref on either path.
  if (bus != nullptr) return G_DBUS_CONNECTION(g_object_ref(bus));
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

void callPortal(GDBusConnection* bus, const PortalCall& call, GCancellable* cancellable,
                PortalReplied replied) {
  GAsyncReadyCallback callback = nullptr;
  PortalReplied* data = nullptr;
  // With no reply function nothing is allocated, since finished() is what would delete it.
  if (replied) {
    callback = &finished;
    data = new PortalReplied(std::move(replied));
  }
  g_dbus_connection_call(bus, kPortalName, call.path, call.interface, call.method, call.parameters,
                         call.replyType, call.flags, call.timeoutMs, cancellable, callback, data);
}

}  // namespace melliwax
