// openLink: an address that cannot be opened ends in the message at the bottom of the window,
// in the active language; an opened one shows nothing.
#include "widgets/open_link.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "registry/plugin_registry.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::FakeUrlLauncher;
using LauncherBehaviour = FakeUrlLauncher::Behaviour;

constexpr char kEnglishMessage[] = "Unable to open the website. Please try again later.";

struct Case {
  const char* url;
  LauncherBehaviour launcher;
  AppLanguage language;
  const char* message;  // null: none
};

TEST(OpenLinkTest, FailuresShowTheMessageAtTheBottomOfTheWindow) {
  // In the file: row the launcher is set to succeed and the message is still expected, so the
  // refusal has to come from openLink and not from the launcher.
  const Case cases[] = {
      {"https://melliwax.example/privacy", LauncherBehaviour::opens, AppLanguage::english, nullptr},
      {"https://melliwax.example/", LauncherBehaviour::reportsFailure, AppLanguage::english, kEnglishMessage},
      {"https://melliwax.example/", LauncherBehaviour::throws, AppLanguage::english, kEnglishMessage},
      {"file:///etc/passwd", LauncherBehaviour::opens, AppLanguage::english, kEnglishMessage},
      {"https://melliwax.example/", LauncherBehaviour::reportsFailure, AppLanguage::chinese,
       "无法打开官网，请稍后重试"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.url);
    testing::ScopedLanguage language(test.language);
    std::vector<std::string> opened;
    // Replaces the launcher of the previous row. It reports into this pass's `opened`, so it must
    // not be used once the pass is over.
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<FakeUrlLauncher>(test.launcher, opened));
    Gtk::Label page("about");
    OverlayHost host(page);
    Gtk::Window window;
    testing::showInWindow(window, host);

    openLink(page, test.url);

    if (test.message != nullptr) {
      ASSERT_NE(host.currentSnackbar(), nullptr);
      EXPECT_EQ(host.currentSnackbar()->text(), test.message);
    } else {
      // Exactly one entry means the address reached the launcher once and unchanged.
      EXPECT_EQ(opened, std::vector<std::string>{test.url});
      EXPECT_EQ(host.currentSnackbar(), nullptr);
    }
    // Takes the host out of the window while both are still alive, before the locals are destroyed
    // in reverse order.
    window.remove();
  }
  // The registry is shared by the whole process, so the last launcher would otherwise stay behind
  // for later tests.
  plugins::PluginRegistry::instance().clear();
}

}  // namespace
}  // namespace melliwax
