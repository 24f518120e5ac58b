// The version footer and the update dialog on real widgets, fed by the version check against
// the test program's own local backend: newer, equal, older and malformed manifests, and the
// version the user put off with "Later".
#include "pages/app_update_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "fake_platform.h"
#include "local_backend.h"
#include "pages/app_version_footer.h"
#include "recording_log.h"
#include "registry/plugin_registry.h"
#include "scoped_language.h"
#include "services/preferences_store.h"
#include "temp_dir.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using devbackend::testing::LocalBackend;
using nlohmann::json;
using testing::findDescendant;
using testing::runUntil;

// Notices and footers are locals of the tests, so they go before the widgets here that they are
// attached to. The dialog appears as the top modal of the host.
class AppUpdateDialogTest : public ::testing::Test {
 protected:
  // The registry is shared by the program. Installing a new launcher for each test makes this
  // test's opened list the one that receives the addresses.
  AppUpdateDialogTest() {
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<testing::FakeUrlLauncher>(testing::FakeUrlLauncher::Behaviour::opens, opened));
    column.pack_start(page, true, true);
    testing::showInWindow(window, host, 640, 480);
  }
  // The backend is shared too, so a prepared answer nobody fetched must not reach the next test.
  ~AppUpdateDialogTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  // A check by version 1.3.0 whose manifest request gets this answer; none: the published file.
  std::unique_ptr<AppVersionService> checked(std::optional<std::string> manifest) {
    // The answer is good for one request and has status 200 even when its body is nonsense, so the
    // bad cases exercise the reading of the manifest and not the handling of an HTTP error.
    if (manifest) {
      LocalBackend::shared().post("/__test/fail-next",
                                  json{{"count", 1}, {"status", 200}, {"body", *manifest}}.dump());
    }
    auto service = std::make_unique<AppVersionService>([] { return std::string("1.3.0"); },
                                                       versionManifestUrl(LocalBackend::shared().url()),
                                                       &sendWebRequest, log.logger);
    bool done = false;
    service->checkForUpdates([&done] { done = true; });
    // Runs the main loop until the check reports back, so the caller gets a service whose status
    // is settled. The caller must keep the service longer than the notice and footer that watch
    // that status.
    EXPECT_TRUE(runUntil([&done] { return done; }, 30000));
    return service;
  }
  ModalLayer* dialog() { return host.topModal(); }
  // Searches only inside the open dialog and gives null when there is none, so tests assert the
  // result before clicking.
  Gtk::Button* button(const std::string& label) {
    return dialog() ? findDescendant<Gtk::Button>(*dialog(),
                                                  [&](Gtk::Button& b) { return b.get_label() == label; })
                    : nullptr;
  }

  // The JSON library reads a braced pair that starts with a string as key and value, so this gives
  // {"linux": {"version": ..., "updateUrl": ...}}.
  static std::string manifestFor(const std::string& version) {
    return json{{"linux", {{"version", version}, {"updateUrl", "https://melliwax.example/get"}}}}.dump();
  }

  // Declared before preferences, whose file lies in it, and so destroyed after it.
  testing::TempDir directory;
  testing::RecordingLogger log;
  PreferencesStore preferences{directory.path() / "preferences.json", log.logger};
  std::vector<std::string> opened;
  Gtk::Window window;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label page{"timer"};
  // Wraps column and must therefore be declared after it.
  OverlayHost host{column};
};

TEST_F(AppUpdateDialogTest, ManifestDecidesTheDialogAndTheFooterButton) {
  struct Case {
    const char* name;
    std::optional<std::string> manifest;
    bool offered;
  };
  // Versions compare part by part from the left. 1.3 equals 1.3.0 because a missing part counts as
  // zero, and 1.2.9 is older than 1.3.0 although 9 is greater than 0. A manifest that cannot be
  // used offers nothing.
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
    AppVersionFooter footer(service->status());
    column.pack_end(footer, false, false);
    AppUpdateNotice notice(page, service->status(), preferences);
    testing::pump(300);
    EXPECT_EQ(dialog() != nullptr, c.offered);
    // The running version is shown whatever the manifest says; only the button depends on it.
    EXPECT_TRUE(footer.get_visible());
    EXPECT_EQ(footer.versionLabel().get_text(), "Version 1.3.0");
    EXPECT_EQ(footer.updateButton().get_visible(), c.offered);
    if (dialog()) {
      // A dialog left open would be found by dialog() in the next round, where none is expected.
      dialog()->dismiss();
      testing::pump(300);
    }
    // Each round has its own footer, so this one leaves the column before it is destroyed.
    column.remove(footer);
  }
}

TEST_F(AppUpdateDialogTest, UpdateOpensTheDownloadPage) {
  auto service = checked(manifestFor("1.4.0"));
  AppUpdateNotice notice(page, service->status(), preferences);
  testing::pump(300);
  // Must stop the test on failure, because the lines below use the dialog and the button.
  ASSERT_NE(button("Update"), nullptr);
  EXPECT_NE(findDescendant<Gtk::Label>(
                *dialog(),
                [](Gtk::Label& l) {
                  return l.get_text() == "melliwax 1.4.0 is ready to download. You are using version 1.3.0.";
                }),
            nullptr);
  button("Update")->clicked();
  EXPECT_EQ(opened, std::vector<std::string>{"https://melliwax.example/get"});
  // A version stored here would silence the dialog at the next start, even if the user never
  // finished the update.
  EXPECT_FALSE(preferences.containsKey(kAppUpdateLaterVersion));
}

// Each block plays one start of the program; the preferences of the fixture carry over between
// them. The first stores "1.4.0", the second finds the same version and stays quiet, and the third
// gets 1.5.0, which differs from the stored one.
TEST_F(AppUpdateDialogTest, LaterIsRememberedForThatVersionOnly) {
  {
    auto service = checked(manifestFor("1.4.0"));
    AppUpdateNotice notice(page, service->status(), preferences);
    testing::pump(300);
    ASSERT_NE(button("Later"), nullptr);
    button("Later")->clicked();
    testing::pump(300);
    EXPECT_EQ(preferences.getString(kAppUpdateLaterVersion), "1.4.0");
    EXPECT_TRUE(opened.empty());
  }
  {
    auto service = checked(manifestFor("1.4.0"));
    AppUpdateNotice notice(page, service->status(), preferences);
    AppVersionFooter footer(service->status());
    testing::pump(300);
    EXPECT_EQ(dialog(), nullptr) << "the next start stays quiet about 1.4.0";
    EXPECT_TRUE(footer.updateButton().get_visible()) << "the footer still offers it";
  }
  {
    auto service = checked(manifestFor("1.5.0"));
    AppUpdateNotice notice(page, service->status(), preferences);
    testing::pump(300);
    EXPECT_NE(dialog(), nullptr) << "a newer release is offered again";
  }
}

TEST_F(AppUpdateDialogTest, FooterTakesNoSpaceUntilTheVersionIsKnownAndFollowsTheLanguage) {
  // Fed by hand instead of by a service; it starts with no version known.
  Observable<AppVersionStatus> status;
  AppVersionFooter footer(status);
  EXPECT_FALSE(footer.get_visible());
  // Running 2.0.0, with 2.1.0 available but no address to download it from.
  status.set({"2.0.0", "2.1.0", std::nullopt, true});
  EXPECT_TRUE(footer.get_visible());
  EXPECT_TRUE(footer.updateButton().get_visible());
  EXPECT_FALSE(footer.updateButton().get_sensitive()) << "no download page to open";
  // Declared after the footer, so the language changes back while the footer still exists. The
  // texts must follow at once, as no main loop runs in between.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(footer.versionLabel().get_text(), "版本 2.0.0");
  EXPECT_EQ(footer.updateButton().get_tooltip_text(), "有新版本可用，点击前往更新");
}

}  // namespace
}  // namespace melliwax
