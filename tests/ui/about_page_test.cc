// The about page on real widgets: the version line, the links it opens and what the user sees
// when no browser can open them, and the licence page it leads to.
#include "pages/about_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "fake_platform.h"
#include "pages/licenses_page.h"
#include "registry/plugin_registry.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::FakeUrlLauncher;
using testing::runUntil;

class AboutPageTest : public ::testing::Test {
 protected:
  AboutPageTest() { testing::showInWindow(window, host, 560, 800); }

  // Goes into the shared plugin registry; with `opens`, the addresses passed to the launcher
  // collect in `opened` in click order, which the link test compares.
  void useLauncher(FakeUrlLauncher::Behaviour behaviour) {
    plugins::PluginRegistry::instance().setUrlLauncher(std::make_unique<FakeUrlLauncher>(behaviour, opened));
  }
  // Pushes an about page over the root label and returns once the transition has ended, so clicks
  // and keys meet a settled page. The reference holds only while that page stays on the navigator.
  AboutPage& open(AboutPage::VersionSource version = [] { return std::string("1.4.2"); }) {
    navigator.push(std::make_unique<AboutPage>("https://melliwax.example/", std::move(version)));
    EXPECT_TRUE(runUntil([this] { return !navigator.transitioning(); }));
    testing::pump();
    return dynamic_cast<AboutPage&>(navigator.topPage());
  }
  // Gives an empty string when no snackbar is up, so comparing with "" checks that nothing was
  // said.
  std::string snackbar() const { return host.currentSnackbar() ? host.currentSnackbar()->text() : ""; }

  std::vector<std::string> opened;
  Gtk::Window window;
  // These three must stay in this order: the navigator is built on the root and the host on the
  // navigator, and they are destroyed in reverse.
  Gtk::Label root{"profile"};
  Navigator navigator{root};
  OverlayHost host{navigator};
};

TEST_F(AboutPageTest, LinksOpenTheWebsiteAndItsPolicies) {
  useLauncher(FakeUrlLauncher::Behaviour::opens);
  AboutPage& page = open();
  EXPECT_EQ(page.header().title().get_text(), "About Us");
  EXPECT_TRUE(page.versionLabel().get_visible());
  EXPECT_EQ(page.versionLabel().get_text(), "Version 1.4.2");
  page.websiteButton().clicked();
  page.privacyButton().clicked();
  page.termsButton().clicked();
  // The page was given the address with a trailing slash. It is dropped for the website itself and
  // not doubled before "privacy" or "terms".
  EXPECT_EQ(opened, (std::vector<std::string>{"https://melliwax.example", "https://melliwax.example/privacy",
                                              "https://melliwax.example/terms"}));
  EXPECT_EQ(snackbar(), "");
}

TEST_F(AboutPageTest, WithoutABrowserEveryLinkSaysSo) {
  useLauncher(FakeUrlLauncher::Behaviour::reportsFailure);
  AboutPage& page = open();
  for (Gtk::Button* link : {&page.websiteButton(), &page.privacyButton(), &page.termsButton()}) {
    // Clears the previous link's message, which has the same text and would otherwise satisfy the
    // check for this link.
    host.hideSnackbar();
    link->clicked();
    EXPECT_EQ(snackbar(), "Unable to open the website. Please try again later.") << link->get_label();
  }
}

TEST_F(AboutPageTest, UnreadableVersionHidesOnlyTheVersionLine) {
  // The return type has to be written out: the body only throws, so the lambda would otherwise
  // return void.
  AboutPage& page = open([]() -> std::string { throw std::runtime_error("no package information"); });
  EXPECT_FALSE(page.versionLabel().get_visible());
  EXPECT_TRUE(page.websiteButton().get_visible());
  EXPECT_TRUE(page.licensesButton().get_visible());
}

TEST_F(AboutPageTest, LicencesListEveryLibraryUnderTheVersion) {
  AboutPage& page = open();
  page.licensesButton().clicked();
  // The about page is depth 1 above the root, so the licence page makes it 2. Depth alone is not
  // enough, as the transition may still be running.
  ASSERT_TRUE(runUntil([this] { return !navigator.transitioning() && navigator.depth() == 2; }));
  auto& licenses = dynamic_cast<LicensesPage&>(navigator.topPage());
  EXPECT_EQ(licenses.header().title().get_text(), "Open Source Licenses");
  for (const char* shown : {"Version 1.4.2", "SQLCipher", "BSD-3-Clause", "SIL Open Font License 1.1"}) {
    EXPECT_NE(
        testing::findDescendant<Gtk::Label>(licenses, [&](Gtk::Label& l) { return l.get_text() == shown; }),
        nullptr)
        << shown;
  }
  testing::sendKey(licenses, GDK_KEY_Escape);
  EXPECT_TRUE(runUntil([this] { return navigator.depth() == 1; }));
}

TEST_F(AboutPageTest, TabReachesEveryLink) {
  AboutPage& page = open();
  EXPECT_EQ(testing::missedByTab(window, page), "");
}

TEST_F(AboutPageTest, ChineseTexts) {
  // Set before the page is opened and undone when the test's scope ends.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  AboutPage& page = open();
  EXPECT_EQ(page.header().title().get_text(), "关于我们");
  EXPECT_EQ(page.versionLabel().get_text(), "版本 1.4.2");
  EXPECT_EQ(page.privacyButton().get_label(), "隐私政策");
  EXPECT_EQ(page.termsButton().get_label(), "使用条款");
  EXPECT_EQ(page.licensesButton().get_label(), "开源许可");
}

}  // namespace
}  // namespace melliwax
