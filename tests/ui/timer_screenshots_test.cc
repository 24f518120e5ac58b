// The timer page with its settings sheet open, drawn in both themes and both languages. The
// pictures go to $MELLIWAX_SCREENSHOT_DIR when it is set (scripts/page_screenshots.sh), else to
// a temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/timer_page.h"
#include "pages/timer_settings_sheet.h"
#include "scoped_language.h"
#include "temp_database.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/font_loader.h"
#include "theme/theme_state.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/overlay_host.h"
#include "widgets/png_render.h"
#include "widgets/widget_snapshot.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::findDescendant;

// The name becomes part of the picture files and of the gtest test name, so it must be unique and
// made of letters, digits and underscores.
struct Shot {
  const char* name;
  bool dark;
  AppLanguage language;
};

// Every Shot gets a new fixture with an empty database, so the gardens and sessions of one picture
// never add to another's figures.
class TimerScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  // An empty variable counts as unset. The scratch directory goes away with the fixture. A
  // directory named by the variable must exist already, because opening a file does not create it.
  std::filesystem::path outputDirectory() {
    if (const char* dir = std::getenv("MELLIWAX_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') return dir;
    return scratch_.path();
  }

  // Binary mode keeps the PNG bytes as they are, and a picture of the same name is replaced.
  void writeFile(const std::string& name, const std::vector<std::uint8_t>& png) {
    std::ofstream(outputDirectory() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  testing::TempDir scratch_;
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::FakeClock clock_{testing::localTime(2025, 3, 12, 15, 30)};
  // Holds the database, apart from the scratch directory that may receive the pictures.
  testing::TempDir directory_;
  testing::TempAppDatabase database_{directory_.path()};
  std::ostringstream debug_;
  TimerSettingsStore settings_{database_.database};
  GardenRepository gardens_{[this] { return database_.database.db(); },
                            [] { return std::string("device-1"); }, clock_, debug_};
  StatsRepository stats_{[this] { return database_.database.db(); }, [] { return std::string("device-1"); },
                         clock_};
  Observable<int> goal_{4};
};

TEST_P(TimerScreenshotTest, PageWithTheSettingsSheetOpen) {
  const Shot shot = GetParam();
  testing::ScopedLanguage language(shot.language);
  AppTheme::apply(shot.dark);

  gardens_.flowerDefaultsIfEmpty();
  Garden thesis;
  thesis.name = shot.language == AppLanguage::chinese ? "论文写作" : "Thesis writing";
  thesis.icon = GardenIcons::fromKey("edit_note");
  thesis.iconColor = 0xFF2F80ED;
  thesis = gardens_.insertGarden(thesis);
  settings_.saveAll({{"work_minutes", "45"}, {"active_garden_id", *thesis.id}, {"auto_break", "1"}});
  // With the clock at 15:30, the sessions end at 15:10 and 13:55 today and, 26 hours back, at
  // 13:30 yesterday. Only the first two are today's drops, hence the 2 of 4 expected below.
  for (std::chrono::minutes ago : {20min, 95min, 1560min})
    gardens_.recordSession(clock_.now() - ago, 25, std::nullopt, thesis.id, clock_.now() - ago - 25min);

  // The start callback is left empty because the start button is not pressed here.
  TimerPage page(TimerPageServices{settings_, gardens_, stats_, goal_, clock_, clock_, {}});
  OverlayHost host(page);
  Gtk::Window window;
  testing::showInWindow(window, host, 720, 940);
  EXPECT_EQ(page.dailyGoalCard().count().get_text(),
            shot.language == AppLanguage::chinese ? "2 / 4 滴" : "2 / 4 drops");

  const auto pagePng = renderWidgetToPng(host, 2.0);
  // A picture this small would mean that hardly anything was drawn, so the test stops before
  // writing it.
  ASSERT_GT(pagePng.size(), 10000u);
  writeFile(std::string("timer_page_") + shot.name + ".png", pagePng);

  page.showTimerSettings();
  ASSERT_EQ(host.modalCount(), 1u);
  // Waits until the sheet has fully opened, or the picture would catch it on its way in.
  ASSERT_TRUE(testing::runUntil([&] { return host.topModal()->progress() >= 1.0; }));
  testing::pump(150);

  const auto png = renderWidgetToPng(host, 2.0);
  ASSERT_GT(png.size(), 10000u);
  writeFile(std::string("timer_sheet_") + shot.name + ".png", png);

  // The work length being dragged: the value bubble over the knob, clear of the row's label.
  auto* sheet = findDescendant<TimerSettingsSheet>(*host.topModal());
  ASSERT_NE(sheet, nullptr);
  ValueSlider& slider = sheet->slider(0);
  int knobStart = 0;
  int knobEnd = 0;
  // Gives the two ends of the knob along the track. Half their sum is its middle, and the track's
  // own middle gives the height, so the press lands on the knob.
  slider.get_slider_range(knobStart, knobEnd);
  const Gdk::Rectangle track = slider.get_range_rect();
  testing::Pointer pointer;
  const double knobX = (knobStart + knobEnd) / 2.0;
  const double knobY = track.get_y() + track.get_height() / 2.0;
  pointer.press(slider, knobX, knobY);
  // The bubble belongs to a drag in progress, so the picture has to be taken between press and
  // release.
  ASSERT_TRUE(slider.bubbleShown());
  testing::pump(50);
  writeFile(std::string("timer_sheet_drag_") + shot.name + ".png", renderWidgetToPng(host, 2.0));
  pointer.release(slider, knobX, knobY);

  // The theme reached the page: its top corner is the scheme's surface under the scrim.
  const auto surface = snapshotWidget(host, 1.0);
  // cairo asks for a flush before the pixels are read directly, so that all pending drawing is in
  // memory.
  surface->flush();
  const unsigned char* pixel = surface->get_data();
  // The top left pixel. Averaging the three colour bytes makes their order irrelevant.
  const int brightness = (pixel[0] + pixel[1] + pixel[2]) / 3;
  if (shot.dark) {
    EXPECT_LT(brightness, 60);
  } else {
    // The scrim darkens the light surface as well, so the limit sits far below white. A value from
    // 60 to 110 fits neither theme.
    EXPECT_GT(brightness, 110);
  }
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, TimerScreenshotTest,
                         ::testing::Values(Shot{"light_en", false, AppLanguage::english},
                                           Shot{"dark_en", true, AppLanguage::english},
                                           Shot{"light_zh", false, AppLanguage::chinese},
                                           Shot{"dark_zh", true, AppLanguage::chinese}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace melliwax
