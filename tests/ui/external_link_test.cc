// openExternalUrl: the address goes to the launcher, and every failure shows the message.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <stdexcept>

#include "registry/plugin_registry.h"
#include "ui_events.h"
#include "utils/external_link.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

enum class LauncherBehaviour { opens, reportsFailure, throws };

// Stands in for the desktop's launcher. The address is recorded before the launcher fails or
// throws, so the list shows the attempt in those cases too.
class FakeUrlLauncher : public plugins::UrlLauncher {
 public:
  FakeUrlLauncher(LauncherBehaviour behaviour, std::vector<std::string>& opened)
      : behaviour_(behaviour), opened_(opened) {}
  bool launch(const std::string& uri) override {
    opened_.push_back(uri);
    if (behaviour_ == LauncherBehaviour::throws) throw std::runtime_error("no browser");
    return behaviour_ == LauncherBehaviour::opens;
  }

 private:
  LauncherBehaviour behaviour_;
  // Refers to the test's own list, since the launcher itself is handed over to the registry.
  std::vector<std::string>& opened_;
};

// The two flags are separate because a launcher that fails is reached and still leads to the
// message, while a refused address leads to it without being reached.
struct Case {
  const char* url;
  LauncherBehaviour launcher;
  bool reachesLauncher;
  bool showsMessage;
};

TEST(ExternalLinkTest, FailuresShowTheMessageAtTheBottomOfTheWindow) {
  const Case cases[] = {
      {"https://melliwax.example/privacy", LauncherBehaviour::opens, true, false},
      {"http://melliwax.example/terms?lang=zh", LauncherBehaviour::opens, true, false},
      {"https://melliwax.example/", LauncherBehaviour::reportsFailure, true, true},
      {"https://melliwax.example/", LauncherBehaviour::throws, true, true},
      {"ht tp://not a url", LauncherBehaviour::opens, false, true},
      {"", LauncherBehaviour::opens, false, true},
      {"https://exa mple.com/%zz", LauncherBehaviour::opens, false, true},
      // Addresses from outside never reach other handlers of the desktop.
      {"file:///etc/passwd", LauncherBehaviour::opens, false, true},
      {"javascript:alert(1)", LauncherBehaviour::opens, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.url);
    std::vector<std::string> opened;
    // Installs a launcher with an empty list for this case, so earlier launches are not counted.
    plugins::PluginRegistry::instance().setUrlLauncher(
        std::make_unique<FakeUrlLauncher>(test.launcher, opened));
    Gtk::Label page("about");
    OverlayHost host(page);
    Gtk::Window window;
    testing::showInWindow(window, host);

    openExternalUrl(page, test.url);

    // Checks for exactly one launch, and below that the address arrives unchanged, including a
    // query such as ?lang=zh.
    EXPECT_EQ(opened.size(), test.reachesLauncher ? 1u : 0u);
    if (test.reachesLauncher) {
      EXPECT_EQ(opened.front(), test.url);
    }
    if (test.showsMessage) {
      // The loop is not run after the call, so the message has to be there as soon as
      // openExternalUrl() returns.
      ASSERT_NE(host.currentSnackbar(), nullptr);
      EXPECT_EQ(host.currentSnackbar()->text(), "Unable to open the website. Please try again later.");
    } else {
      EXPECT_EQ(host.currentSnackbar(), nullptr);
    }
    // Takes the host out of the window before both are destroyed at the end of the round.
    window.remove();
  }
  // The registry is shared by the whole process, so the fake launcher is removed before other
  // tests run.
  plugins::PluginRegistry::instance().clear();
}

}  // namespace
}  // namespace melliwax
