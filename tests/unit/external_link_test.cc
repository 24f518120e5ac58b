// openExternalUrl: only web addresses reach the launcher, and every failure is reported.
#include "utils/external_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "registry/plugin_registry.h"

namespace melliwax {
namespace {

using testing::FakeUrlLauncher;
using LauncherBehaviour = FakeUrlLauncher::Behaviour;

// The two flags differ when the launcher is reached but reports failure or throws: the call was
// made, yet openExternalUrl must answer false.
struct Case {
  const char* url;
  LauncherBehaviour launcher;
  bool reachesLauncher;
  bool opened;
};

TEST(ExternalLinkTest, OnlyWebAddressesReachTheLauncherAndEveryFailureIsReported) {
  const Case cases[] = {
      {"https://melliwax.example/privacy", LauncherBehaviour::opens, true, true},
      {"http://melliwax.example/terms?lang=zh", LauncherBehaviour::opens, true, true},
      {"https://melliwax.example/", LauncherBehaviour::reportsFailure, true, false},
      {"https://melliwax.example/", LauncherBehaviour::throws, true, false},
      {"ht tp://not a url", LauncherBehaviour::opens, false, false},
      {"", LauncherBehaviour::opens, false, false},
      {"https://exa mple.com/%zz", LauncherBehaviour::opens, false, false},
      // Addresses from outside never reach other handlers of the desktop.
      {"file:///etc/passwd", LauncherBehaviour::opens, false, false},
      {"javascript:alert(1)", LauncherBehaviour::opens, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.url);
    std::vector<std::string> opened;
    // Each case installs a new launcher, which notes the addresses it receives in this round's
    // vector.
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<FakeUrlLauncher>(test.launcher, opened));

    EXPECT_EQ(openExternalUrl(test.url), test.opened);

    EXPECT_EQ(opened.size(), test.reachesLauncher ? 1u : 0u);
    if (test.reachesLauncher) {
      // The address must arrive unchanged, query string included.
      EXPECT_EQ(opened.front(), test.url);
    }
  }
  // The last launcher still refers to a vector that went out of scope with the loop, so it must
  // not stay registered for later tests.
  plugins::PluginRegistry::instance().clear();
}

}  // namespace
}  // namespace melliwax
