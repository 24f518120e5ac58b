// The version footer on real widgets, fed by the version check against the test program's own
// local backend: newer, equal, older and malformed manifests.
#include "pages/app_version_footer.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "fake_platform.h"
#include "local_backend.h"
#include "recording_log.h"
#include "registry/plugin_registry.h"
#include "scoped_language.h"
#include "ui_events.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;
using testing::findDescendant;
using testing::runUntil;

// The footer opens no dialog, so the column goes straight into the window without an overlay host.
class AppVersionFooterTest : public ::testing::Test {
 protected:
  // A new launcher for each test ties the shared registry to this test's own opened list.
  AppVersionFooterTest() {
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<testing::FakeUrlLauncher>(testing::FakeUrlLauncher::Behaviour::opens, opened));
    column.pack_start(page, true, true);
    testing::showInWindow(window, column, 640, 480);
  }
  // Drops any prepared answer still waiting in the shared backend, so the next test starts from
  // the published manifest.
  ~AppVersionFooterTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  // A check by version 1.3.0 whose manifest request gets this answer; none: the published file.
  std::unique_ptr<AppVersionService> checked(std::optional<std::string> manifest) {
    // The answer serves a single request and always reports success, which leaves the body as the
    // only thing that differs between the cases.
    if (manifest) {
      LocalBackend::shared().post("/__test/fail-next",
                                  json{{"count", 1}, {"status", 200}, {"body", *manifest}}.dump());
    }
    auto service = std::make_unique<AppVersionService>([] { return std::string("1.3.0"); },
                                                       versionManifestUrl(LocalBackend::shared().url()),
                                                       &sendWebRequest, log.logger);
    bool done = false;
    service->checkForUpdates([&done] { done = true; });
    // The check finishes on the main loop. Returning only after it is done means a footer made
    // from the status can be examined without another wait for the network.
    EXPECT_TRUE(runUntil([&done] { return done; }, 30000));
    return service;
  }

  // The address is the same for every version, so a test can expect it without knowing which
  // version was offered.
  static std::string manifestFor(const std::string& version) {
    return json{{"linux", {{"version", version}, {"updateUrl", "https://melliwax.example/get"}}}}.dump();
  }

  testing::RecordingLogger log;
  std::vector<std::string> opened;
  Gtk::Window window;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label page{"sidebar"};
};

TEST_F(AppVersionFooterTest, ManifestDecidesTheUpdateButtonWhichOpensTheDownloadPage) {
  struct Case {
    const char* name;
    std::optional<std::string> manifest;
    bool offered;
  };
  // 1.3 must equal the running 1.3.0, and 1.2.9 must be older because its second part, 2, is below
  // 3. The last two bodies hold no usable version and must count as no update.
  const Case cases[] = {
      {"newer", manifestFor("1.4.0"), true},
      {"equal", manifestFor("1.3"), false},
      {"older", manifestFor("1.2.9"), false},
      {"malformed", std::string("{\"linux\": {\"version\": \"newest\"}}"), false},
      {"not json", std::string("<html>"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto service = checked(c.manifest);
    // Watches the status owned by the service, so it is declared after the service and destroyed
    // first.
    AppVersionFooter footer(service->status());
    column.pack_end(footer, false, false);
    testing::pump(100);
    EXPECT_TRUE(footer.get_visible());
    EXPECT_EQ(footer.versionLabel().get_text(), "Version 1.3.0");
    EXPECT_EQ(footer.updateButton().get_visible(), c.offered);
    if (c.offered) {
      EXPECT_EQ(footer.updateButton().get_tooltip_text(), "A new version is available. Click to update.");
      footer.updateButton().clicked();
      // The list is not emptied between rounds. Comparing the whole of it works because only the
      // newer case clicks; a second offered case would find two addresses.
      EXPECT_EQ(opened, std::vector<std::string>{"https://melliwax.example/get"});
    }
    // Takes the footer out before it is destroyed at the end of the round, leaving only the page
    // for the next one.
    column.remove(footer);
  }
}

TEST_F(AppVersionFooterTest, FooterTakesNoSpaceUntilTheVersionIsKnownAndFollowsTheLanguage) {
  // Starts without a version, which is what keeps the footer hidden until set() is called.
  Observable<AppVersionStatus> status;
  AppVersionFooter footer(status);
  EXPECT_FALSE(footer.get_visible());
  // The third value, the download address, is absent although an update is available: the button
  // then shows but cannot be pressed.
  status.set({"2.0.0", "2.1.0", std::nullopt, true});
  EXPECT_TRUE(footer.get_visible());
  EXPECT_TRUE(footer.updateButton().get_visible());
  EXPECT_FALSE(footer.updateButton().get_sensitive()) << "no download page to open";
  // Goes out of scope before the footer, which therefore also sees the change back to the earlier
  // language.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(footer.versionLabel().get_text(), "版本 2.0.0");
  EXPECT_EQ(footer.updateButton().get_tooltip_text(), "有新版本可用，点击前往更新");
}

}  // namespace
}  // namespace melliwax
