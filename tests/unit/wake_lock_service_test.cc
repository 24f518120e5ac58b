/*
 * Checks that screen idling is inhibited while at least one owner holds the wake lock, first at
 * the service and then at the portal on the session bus. WakeLockService owns a
 * ScreenIdleInhibitor and calls setInhibited() when the set of owners becomes non-empty or empty
 * again. The portal tests run the real PortalScreenIdleInhibitor against FakePortal, which logs
 * the calls it gets in order. Those calls arrive asynchronously, so the tests spin until the
 * expected number is there before comparing.
 */
#include "services/wake_lock_service.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dbus_test_peer.h"
#include "focus_fixture.h"
#include "recording_log.h"
#include "services/portal_screen_idle_inhibitor.h"

namespace melliwax {
namespace {

using ::testing::ElementsAre;
using testing::FakeInhibitor;

TEST(WakeLockServiceTest, InhibitionFollowsTheFirstAndLastOwner) {
  auto owned = std::make_unique<FakeInhibitor>();
  // The service takes over the pointer on the next line; this reference stays usable for as long
  // as the service lives.
  FakeInhibitor& inhibitor = *owned;
  WakeLockService service(std::move(owned));
  // Owners are told apart by address, so the values of these variables do not matter.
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
  // The first acquire gives true and the release of breakPage false; acquires and releases in
  // between switch nothing. The handover adds true, false, true, as it is not merged into one
  // hold.
  EXPECT_THAT(inhibitor.switches, ElementsAre(true, false, true, false, true));
}

TEST(WakeLockServiceTest, FailingPlatformLeavesTheOwnersAsUpdated) {
  struct FailingInhibitor final : ScreenIdleInhibitor {
    void setInhibited(bool) override { throw std::runtime_error("no inhibition"); }
  };
  WakeLockService service(std::make_unique<FailingInhibitor>());
  int owner = 0;
  // The exception reaches the caller, but the owner is already entered, so a later release() still
  // finds it.
  EXPECT_THROW(service.acquire(&owner), std::runtime_error);
  EXPECT_TRUE(service.held());
  EXPECT_THROW(service.release(&owner), std::runtime_error);
  EXPECT_FALSE(service.held());
}

// The argument types must agree with the format string that FakePortal unpacks and with the "(o)"
// it answers.
constexpr char kInhibitXml[] = R"xml(<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface>
</node>)xml";
constexpr char kRequestXml[] =
    R"xml(<node><interface name="org.freedesktop.portal.Request"><method name="Close"/></interface></node>)xml";
constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kRequestPath[] = "/org/freedesktop/portal/desktop/request/test/1";

// A stand-in for the desktop portal on the session bus: answers Inhibit with a request
// object (or refuses it, when `refuses`) and records when that request is closed.
struct FakePortal {
  // The handlers capture `this`, so the object has to stay where it was constructed.
  explicit FakePortal(bool refuses = false) {
    peer.serve(kPortalName, "/org/freedesktop/portal/desktop", kInhibitXml,
               [this, refuses](const std::string&, GVariant* parameters) -> GVariant* {
                 if (refuses) {
                   // Logged before the throw, so refused calls count in `calls` as well.
                   calls.push_back("Inhibit refused");
                   throw std::runtime_error("inhibiting is not allowed here");
                 }
                 guint32 flags = 0;
                 GVariant* options = nullptr;
                 // The null pointer skips the first string. The "@" hands out a new reference to
                 // the options, which is why they are unreferenced below.
                 g_variant_get(parameters, "(&su@a{sv})", nullptr, &flags, &options);
                 // With no place to store the value, this only tells whether "reason" is present
                 // and is a string.
                 const bool reason = g_variant_lookup(options, "reason", "&s", nullptr);
                 g_variant_unref(options);
                 calls.push_back("Inhibit flags=" + std::to_string(flags) + (reason ? " with reason" : ""));
                 return g_variant_new("(o)", kRequestPath);
               });
    peer.serve(kPortalName, kRequestPath, kRequestXml,
               [this](const std::string& method, GVariant*) -> GVariant* {
                 calls.push_back(method + " " + kRequestPath);
                 return nullptr;
               });
  }

  testing::DbusTestPeer peer;
  std::vector<std::string> calls;
};

TEST(PortalScreenIdleInhibitorTest, AsksThePortalOnTheSessionBusAndWithdrawsTheRequest) {
  // Without a bus address there is nothing to serve the fake portal on, so the test is skipped,
  // not failed.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus (scripts/test.sh)";
  FakePortal portal;
  WakeLockService service(std::make_unique<PortalScreenIdleInhibitor>());
  int page = 0;
  service.acquire(&page);
  ASSERT_TRUE(testing::spinUntil([&] { return portal.calls.size() == 1; }));
  EXPECT_EQ(portal.calls[0], "Inhibit flags=8 with reason");
  service.release(&page);
  ASSERT_TRUE(testing::spinUntil([&] { return portal.calls.size() == 2; }));
  EXPECT_EQ(portal.calls[1], std::string("Close ") + kRequestPath);
}

TEST(PortalScreenIdleInhibitorTest, ReleaseBeforeThePortalAnswersWithdrawsOnceTheAnswerArrives) {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus (scripts/test.sh)";
  FakePortal portal;
  PortalScreenIdleInhibitor inhibitor;
  // Nothing spins between these four calls, so they precede the handling of the first answer. The
  // test expects one Inhibit and one Close, not two of each: the final state is off, and the
  // request to close is known from the answer.
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  ASSERT_TRUE(testing::spinUntil([&] { return portal.calls.size() == 2; }));
  EXPECT_THAT(portal.calls, ElementsAre("Inhibit flags=8 with reason", std::string("Close ") + kRequestPath));
}

TEST(PortalScreenIdleInhibitorTest, ARefusalIsNotAskedAgainUntilInhibitionIsSwitchedOffAndOn) {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus (scripts/test.sh)";
  // A portal that refuses, and (in this program) no GTK application to fall back on.
  FakePortal portal(true);
  // Declared before the inhibitor, so it is destroyed after it and can still take its messages.
  testing::RecordingLogger log;
  PortalScreenIdleInhibitor inhibitor(log.logger);
  inhibitor.setInhibited(true);
  ASSERT_TRUE(testing::spinUntil([&] { return portal.calls.size() == 1; }));
  // The result is ignored on purpose: running out of time is the expected end, and the wait gives
  // a wrong retry the chance to show up.
  testing::spinUntil([&] { return portal.calls.size() > 1; }, 1);
  EXPECT_EQ(portal.calls.size(), 1u) << "no retry loop after a refusal";

  inhibitor.setInhibited(false);
  inhibitor.setInhibited(true);
  EXPECT_TRUE(testing::spinUntil([&] { return portal.calls.size() == 2; })) << "a new acquisition asks again";
  // The count above reaches 2 when the portal gets the call, before its refusal is back. This
  // condition is never true, so the full wait passes and a second log entry would have time to
  // appear.
  testing::spinUntil([] { return false; }, 1);

  // Every interval asks again and is refused again; the user is told once per run, as a warning
  // that says what to do, never as an error.
  ASSERT_EQ(log.entries->size(), 1u);
  EXPECT_EQ(log.entries->front().level, LogLevel::warning);
  EXPECT_THAT(log.entries->front().text, ::testing::HasSubstr("xdg-desktop-portal"));
  // This is the text FakePortal throws, so the portal's own reason has to make it across the bus
  // into the warning.
  EXPECT_THAT(log.entries->front().text, ::testing::HasSubstr("inhibiting is not allowed here"));
}

}  // namespace
}  // namespace melliwax
