// Renders the focus page (running, paused, completed and waiting for the break, with the
// sound sheet open) and both breaks in the light and the dark theme to PNG files: into
// $MELLIWAX_SCREENSHOT_DIR when set (scripts/focus_screenshots.sh), otherwise into a temporary
// directory. The full-screen views look the same in both themes; the sheet follows the theme.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "focus_page_fixture.h"
#include "pages/break_session_page.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/png_render.h"

namespace melliwax {
namespace {

using std::chrono::seconds;
using testing::pump;

struct Rgb {
  int r, g, b;
};

class FocusScreenshotsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadAppFonts());
    AppTheme::apply(GetParam());
    if (const char* dir = std::getenv("MELLIWAX_SCREENSHOT_DIR")) {
      directory_ = dir;
    } else {
      temporary_.emplace();
      directory_ = temporary_->path();
    }
    std::filesystem::create_directories(directory_);
  }

  // Writes the window's content as "<name>-light.png" or "<name>-dark.png" and returns the
  // colour at the point (fractions of the size) of the picture.
  Rgb shoot(testing::FocusPageFixture& fixture, const std::string& name, double x = 0.5, double y = 0.08) {
    pump(150);
    const double ratio =
        std::getenv("MELLIWAX_SCREENSHOT_RATIO") ? std::atof(std::getenv("MELLIWAX_SCREENSHOT_RATIO")) : 1;
    const auto png = renderWidgetToPng(fixture.host, ratio);
    const auto file = directory_ / (name + (GetParam() ? "-dark.png" : "-light.png"));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    const auto picture = Cairo::ImageSurface::create_from_png(file.string());
    EXPECT_EQ(picture->get_width(), static_cast<int>(800 * ratio));
    EXPECT_EQ(picture->get_height(), static_cast<int>(600 * ratio));
    const int px = static_cast<int>(x * (picture->get_width() - 1));
    const int py = static_cast<int>(y * (picture->get_height() - 1));
    const unsigned char* p = picture->get_data() + py * picture->get_stride() + px * 4;
    return {p[2], p[1], p[0]};
  }

  std::filesystem::path directory_;
  std::optional<testing::TempDir> temporary_;
};

TEST_P(FocusScreenshotsTest, FocusPageStates) {
  testing::FocusPageFixture fixture(800, 600);
  fixture.preferences.setBool(preference::kWhiteNoiseEnabled, true);
  fixture.preferences.setString(preference::kWhiteNoise, "Forest");
  FocusSessionPage& page = fixture.open(fixture.inputs(25, false));
  fixture.garden.clock.advance(seconds(73));
  const Rgb running = shoot(fixture, "focus-running");
  EXPECT_GT(running.r, running.b + 20) << "warm brown backdrop";

  testing::sendKey(page, GDK_KEY_space);
  fixture.garden.clock.advance(seconds(17));
  shoot(fixture, "focus-paused");

  testing::sendKey(page, GDK_KEY_space);
  page.view().soundButton().clicked();
  pump(400);
  shoot(fixture, "focus-sound-sheet");
}

TEST_P(FocusScreenshotsTest, CompletedWaitingAndBothBreaks) {
  testing::FocusPageFixture fixture(800, 600);
  for (const bool longBreak : {false, true}) {
    fixture.preferences.setInt(preference::kFocusCount, longBreak ? 3 : 0);
    FocusSessionPage& page = fixture.open(fixture.inputs(1, false));
    fixture.garden.clock.advance(seconds(60));
    fixture.settle();
    if (!longBreak) shoot(fixture, "focus-completed");
    page.view().startBreakButton().clicked();
    fixture.settle();
    fixture.garden.clock.advance(seconds(longBreak ? 23 : 9));
    const Rgb green = shoot(fixture, longBreak ? "break-long" : "break-short");
    EXPECT_GT(green.g, green.r) << "green backdrop";
    dynamic_cast<BreakSessionPage&>(fixture.navigator.topPage()).closeButton().clicked();
    fixture.settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusScreenshotsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace melliwax
