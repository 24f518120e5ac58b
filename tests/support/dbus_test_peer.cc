/*
 * Plays another program on the session bus from within the test process. A peer opens its own
 * connection, registers handlers for the interfaces in an XML description and then claims a bus
 * name, or calls methods elsewhere and waits for the answer. Waiting means iterating the default
 * main context, so the code under test keeps running on the same thread. Registrations point into
 * objects the peer owns, which is why they are removed before those objects go.
 */
#include "dbus_test_peer.h"

#include <stdexcept>
#include <string>

namespace melliwax::testing {

namespace {

// Frees `error` and throws what it said after `what`.
[[noreturn]] void throwError(const std::string& what, GError* error) {
  // The message is copied first, because freeing the error also frees its text.
  const std::string message = error->message;
  g_error_free(error);
  throw std::runtime_error(what + ": " + message);
}

}  // namespace

DbusTestPeer::DbusTestPeer() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address != nullptr) {
    // Connecting by address gives a connection of its own, whereas `g_bus_get_sync` would return
    // the one shared by the whole process. The peer thus has its own unique name on the bus.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (connection_ == nullptr) {
    // A failed address lookup also ends up here, with its error still set.
    if (error != nullptr) throwError("tests need a session bus", error);
    throw std::runtime_error("tests need a session bus: no session bus");
  }
}

DbusTestPeer::~DbusTestPeer() {
  for (const auto& object : objects_) {
    // Handlers receive a raw pointer to the served object, so each registration is dropped while
    // the object still exists.
    for (guint registration : object->registrations)
      g_dbus_connection_unregister_object(connection_, registration);
    g_dbus_node_info_unref(object->node);
  }
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

void DbusTestPeer::serve(const std::string& name, const std::string& path, const std::string& xml,
                         MethodHandler handler) {
  GError* error = nullptr;
  auto object = std::make_unique<ServedObject>();
  object->handler = std::move(handler);
  object->node = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
  if (object->node == nullptr) throwError("bad introspection XML", error);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer served) {
        // An exception must not unwind through GLib's C frames, so it is turned into an error
        // reply here.
        try {
          GVariant* reply = static_cast<ServedObject*>(served)->handler(method, parameters);
          g_dbus_method_invocation_return_value(invocation, reply);
        } catch (const std::exception& error) {
          g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                     error.what());
        }
      },
      nullptr,
      nullptr,
      {}};
  for (GDBusInterfaceInfo** interface = object->node->interfaces; *interface != nullptr; ++interface) {
    // The object is registered before the name is requested, so a program that sees the name
    // appear finds its methods in place.
    object->registrations.push_back(g_dbus_connection_register_object(
        connection_, path.c_str(), *interface, &vtable, object.get(), nullptr, nullptr));
  }
  // Storing the object before the name request lets the destructor unregister it even if that
  // request fails. The registered pointer stays valid as the vector grows, since only the
  // `unique_ptr` moves.
  objects_.push_back(std::move(object));
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      &error);
  if (reply == nullptr) throwError("cannot own " + name, error);
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // 1: now the owner; 4: this peer owned it already. Anything else means another program plays it.
  if (answer != 1 && answer != 4) throw std::runtime_error(name + " is owned by another program on this bus");
}

GVariant* DbusTestPeer::call(const std::string& destination, const std::string& path,
                             const std::string& interface, const std::string& method, GVariant* parameters) {
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } outcome;
  // The callback writes to `outcome` on this stack frame. The call times out after 5 s and the
  // wait below after 10 s, so a timeout is normally delivered while the frame is still alive; keep
  // the call's limit the shorter one.
  g_dbus_connection_call(
      connection_, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* error = nullptr;
        outcome->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error != nullptr) {
          outcome->error = error->message;
          g_error_free(error);
        }
        outcome->done = true;
      },
      &outcome);
  spinUntil([&outcome] { return outcome.done; });
  // A successful call clears the previous error. The caller owns the returned reply and must unref
  // it.
  lastError_ = outcome.error;
  return outcome.reply;
}

bool spinUntil(const std::function<bool()>& done, int seconds) {
  const gint64 deadline = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) {
    // A blocking iteration could sleep past the deadline, so this polls and rests 1 ms when
    // nothing was dispatched. `done` is evaluated at least twice and must tolerate that.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return done();
}

}  // namespace melliwax::testing
