// The first-harvest prompt, the update dialog, the feedback page and the about page, drawn in
// both themes and both languages. The pictures go to $MELLIWAX_SCREENSHOT_DIR when it is set
// (scripts/page_screenshots.sh), else to a temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "pages/about_page.h"
#include "pages/extras_stylesheet.h"
#include "pages/feedback_page.h"
#include "pages/first_harvest_prompt.h"
#include "recording_log.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "services/feedback_service.h"
#include "temp_dir.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::Shot;

// Runs once for each theme and language pair that everyThemeAndLanguage() supplies. The
// constructor shows one live window, the body brings a dialog or a page to the top, and host_,
// which wraps the navigator, is written once nothing moves any more. Dialogs go through
// writeDialog(); a page needs settle() between push() and write(), or the picture would catch the
// transition.
class ExtrasScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  ExtrasScreenshotTest() {
    // Theme and stylesheet go on before the window is shown, and the pump lets the first layout
    // happen before the body starts.
    AppTheme::apply(GetParam().dark);
    installExtrasStylesheet();
    backdrop_.get_style_context()->add_class("extras-page");
    testing::showInWindow(window_, host_, 720, 900);
    testing::pump(150);
  }

  void write(const std::string& picture) { shots_.write(picture, GetParam(), host_); }
  void settle() {
    ASSERT_TRUE(testing::runUntil([this] { return !navigator_.transitioning(); }));
    testing::pump(200);
  }
  // Waits until the dialog on top stands still, draws it and closes it.
  void writeDialog(const std::string& picture) {
    ModalLayer* dialog = OverlayHost::of(navigator_.topPage()).topModal();
    ASSERT_NE(dialog, nullptr);
    // Below a progress of 1.0 the dialog would be drawn part-way through its opening.
    ASSERT_TRUE(testing::runUntil([&] { return dialog->get_mapped() && dialog->progress() >= 1.0; }));
    testing::pump(150);
    write(picture);
    dialog->dismiss();
    testing::pump(300);
  }

  // Declared before the widgets, so the language is set when they are built and lasts until they
  // are destroyed.
  testing::ScopedLanguage language_{GetParam().language};
  FeedbackService feedback_{"https://dashboard.example", "org.melliwax.Test",
                            [] { return std::string("Linux"); }};
  Gtk::Window window_;
  Gtk::Box backdrop_{Gtk::ORIENTATION_VERTICAL};
  Navigator navigator_{backdrop_};
  OverlayHost host_{navigator_};
  testing::ScreenshotFolder shots_;
};

TEST_P(ExtrasScreenshotTest, PromptDialogAndPages) {
  testing::expectThemeReached(host_, GetParam().dark);

  showFirstHarvestPromptDialog(navigator_.topPage(), [](bool) {});
  writeDialog("first-harvest-prompt");

  navigator_.push(std::make_unique<FeedbackPage>(feedback_, "ana@example.org", [] {
    return FeedbackChallenge{12, 7, true};
  }));
  settle();
  write("feedback-page");
  auto& feedback = dynamic_cast<FeedbackPage&>(navigator_.topPage());
  // The question is 12 + 7, so 18 is wrong by one; the address has no dot after the @ and the
  // description stays empty, so one submit shows an error at all three fields.
  feedback.emailField().set_text("ana@example");
  feedback.answerField().set_text("18");
  feedback.submit();
  testing::pump(200);
  write("feedback-errors");
  // The page leaves the navigator here, so `feedback` must not be used below.
  navigator_.pop();
  settle();

  navigator_.push(
      std::make_unique<AboutPage>("https://melliwax.example", [] { return std::string("1.4.2"); }));
  settle();
  write("about-page");
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, ExtrasScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
