#include "services/wake_lock_service.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "focus_fixture.h"
#include "services/portal_screen_idle_inhibitor.h"

namespace melliwax {
namespace {

using ::testing::ElementsAre;
using testing::FakeInhibitor;

TEST(WakeLockServiceTest, InhibitionFollowsTheFirstAndLastOwner) {
  auto owned = std::make_unique<FakeInhibitor>();
  FakeInhibitor& inhibitor = *owned;
  WakeLockService service(std::move(owned));
  int focusPage = 0;
  int breakPage = 0;

  service.release(&focusPage);  // not an owner: nothing
  service.acquire(&focusPage);
  service.acquire(&focusPage);  // one entry
  service.acquire(&breakPage);
  service.release(&focusPage);
  EXPECT_TRUE(service.held());
  service.release(&breakPage);
  service.release(&breakPage);
  EXPECT_FALSE(service.held());
  // A focus page hands over to a break page: off, then on again.
  service.acquire(&focusPage);
  service.release(&focusPage);
  service.acquire(&breakPage);
  EXPECT_THAT(inhibitor.switches, ElementsAre(true, false, true, false, true));
}

TEST(WakeLockServiceTest, FailingPlatformLeavesTheOwnersAsUpdated) {
  struct FailingInhibitor final : ScreenIdleInhibitor {
    void setInhibited(bool) override { throw std::runtime_error("no inhibition"); }
  };
  WakeLockService service(std::make_unique<FailingInhibitor>());
  int owner = 0;
  EXPECT_THROW(service.acquire(&owner), std::runtime_error);
  EXPECT_TRUE(service.held());
  EXPECT_THROW(service.release(&owner), std::runtime_error);
  EXPECT_FALSE(service.held());
}

// A stand-in for the desktop portal on the session bus: answers Inhibit with a request
// object and records when that request is closed.
class FakePortal {
 public:
  FakePortal() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) throw std::runtime_error(error->message);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (connection_ == nullptr) throw std::runtime_error(error->message);
    info_ = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    static const GDBusInterfaceVTable vtable = {&FakePortal::methodCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", info_->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    g_dbus_connection_register_object(connection_, kRequestPath, info_->interfaces[1], &vtable, this, nullptr,
                                      nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) throw std::runtime_error(error->message);
    g_variant_unref(reply);
  }
  ~FakePortal() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(info_);
  }

  std::vector<std::string> calls;

  static constexpr char kRequestPath[] = "/org/freedesktop/portal/desktop/request/test/1";

 private:
  static void methodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    if (std::string(method) == "Inhibit") {
      const gchar* window = nullptr;
      guint32 flags = 0;
      GVariant* options = nullptr;
      g_variant_get(parameters, "(&su@a{sv})", &window, &flags, &options);
      const gchar* reason = nullptr;
      g_variant_lookup(options, "reason", "&s", &reason);
      self->calls.push_back("Inhibit flags=" + std::to_string(flags) +
                            (reason != nullptr ? " with reason" : ""));
      g_variant_unref(options);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kRequestPath));
    } else {
      self->calls.push_back(std::string("Close ") + path);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  static constexpr char kIntrospection[] =
      "<node>"
      " <interface name='org.freedesktop.portal.Inhibit'>"
      "  <method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      " </interface>"
      " <interface name='org.freedesktop.portal.Request'><method name='Close'/></interface>"
      "</node>";

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
};

bool runMainLoopUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

TEST(PortalScreenIdleInhibitorTest, AsksThePortalOnTheSessionBusAndWithdrawsTheRequest) {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus (scripts/test.sh)";
  FakePortal portal;
  WakeLockService service(std::make_unique<PortalScreenIdleInhibitor>());
  int page = 0;
  service.acquire(&page);
  ASSERT_TRUE(runMainLoopUntil([&] { return portal.calls.size() == 1; }));
  EXPECT_EQ(portal.calls[0], "Inhibit flags=8 with reason");
  service.release(&page);
  ASSERT_TRUE(runMainLoopUntil([&] { return portal.calls.size() == 2; }));
  EXPECT_EQ(portal.calls[1], std::string("Close ") + FakePortal::kRequestPath);
}

TEST(PortalScreenIdleInhibitorTest, ReleaseBeforeThePortalAnswersWithdrawsOnceTheAnswerArrives) {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus (scripts/test.sh)";
  FakePortal portal;
  PortalScreenIdleInhibitor inhibitor;
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return portal.calls.size() == 2; }));
  EXPECT_THAT(portal.calls,
              ElementsAre("Inhibit flags=8 with reason", std::string("Close ") + FakePortal::kRequestPath));
}

}  // namespace
}  // namespace melliwax
