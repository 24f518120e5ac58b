// The garden detail page, its flower cards and harvest rows, and the harvest assignment sheet,
// drawn in both themes and both languages. The pictures go to $MELLIWAX_SCREENSHOT_DIR when it
// is set (scripts/page_screenshots.sh), else to a temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>


#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/garden_detail_page.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;

using testing::Shot;

// Draws the garden detail page once for each theme and language pair and saves three pictures per
// run. The test plants a sample garden through the fixture's repository, then builds the page on
// that same repository and clock, so the page shows just what was planted. It then works the live
// widgets between pictures, waiting for each movement to end before drawing. The theme outlives a
// single test, so the light one is put back when the suite ends.
class GardenDetailScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }
  static void TearDownTestSuite() { AppTheme::apply(false); }

  void write(const std::string& picture, Gtk::Widget& widget) { shots_.write(picture, GetParam(), widget); }

  // A garden with flowers in every state and a few harvests and spilled sessions.
  Garden plantSample(bool chinese) {
    GardenRepository& repo = fixture_.repository;
    repo.flowerDefaultsIfEmpty();
    Garden garden;
    garden.name = chinese ? "论文写作" : "Thesis writing";
    garden.icon = GardenIcons::fromKey("edit_note");
    garden.iconColor = 0xFF2F80ED;
    garden = repo.insertGarden(garden);
    auto flower = [&](const std::string& title, std::int64_t estimate, std::optional<TimePoint> date) {
      Flower f;
      f.gardenId = *garden.id;
      f.title = title;
      f.estimatedPomodoros = estimate;
      f.scheduledDate = date;
      return repo.insertFlower(f);
    };
    const TimePoint now = fixture_.clock.now();
    const Flower sources = flower(chinese ? "整理参考文献" : "Collect sources", 1, now);
    const Flower outline = flower(chinese ? "写第三章提纲" : "Outline chapter 3", 4, std::nullopt);
    flower(chinese ? "给导师发邮件，确认答辩时间和需要准备的材料清单"
                   : "Email the supervisor about the defence date and the list of papers to bring",
           2, now);
    // The start is worked back from the end: an outline session with 3h and 45 ends three hours
    // before now and starts 3 h 45 min before it.
    auto session = [&](const Flower& f, std::chrono::minutes ago, int minutes) {
      repo.recordSession(now - ago, minutes, f.id, garden.id, now - ago - std::chrono::minutes(minutes));
    };
    session(sources, 30h, 25);
    session(outline, 5h, 25);
    session(outline, 3h, 45);
    session(outline, 50min, 25);
    // A harvest of the garden with no flower; 45 minutes ago to 20 minutes ago gives the 25
    // minutes passed.
    repo.recordSession(now - 20min, 25, std::nullopt, garden.id, now - 45min);
    repo.recordAbortedSession(outline.id, garden.id, now - 10min);
    // Read again because the garden returned by the insert dates from before the sessions.
    return repo.getGarden(*garden.id).value();
  }

  GardenDetailServices services() {
    return {fixture_.repository, analytics_, fixture_.clock, fixture_.clock, {}, {}};
  }

  testing::ScreenshotFolder shots_;
  // Declared before the fixture, so the zone is in place while the fixture is built and torn down.
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::GardenFixture fixture_;
  std::ostringstream console_;
  // The factory throws instead of returning a sink. The console stream is handed over here, so it
  // must stay declared above.
  AnalyticsService analytics_{
      []() -> std::unique_ptr<DesktopAnalyticsSink> { throw std::runtime_error("none"); }, console_};
};

TEST_P(GardenDetailScreenshotTest, PageCardsAndSheet) {
  const Shot shot = GetParam();
  // Language and theme are set before the first widget is made.
  testing::ScopedLanguage language(shot.language);
  AppTheme::apply(shot.dark);
  const Garden garden = plantSample(shot.language == AppLanguage::chinese);

  Gtk::Window window;
  Gtk::Label root("garden page");
  Navigator navigator(root, fixture_.clock);
  OverlayHost host(navigator, fixture_.clock);
  testing::showInWindow(window, host, 520, 1120);
  navigator.push(std::make_unique<GardenDetailPage>(garden, services()));
  // A picture taken during the transition would show the page halfway in.
  ASSERT_TRUE(testing::runUntil([&] { return !navigator.transitioning(); }));
  testing::pump(150);
  auto& page = dynamic_cast<GardenDetailPage&>(navigator.topPage());
  // These stop the test before a picture is written that lacks the flowers or the spilled list.
  ASSERT_EQ(page.flowerList().size(), 3u);
  ASSERT_NE(page.spilledList(), nullptr);
  write("garden-detail", host);

  // The cards close up: one swiped open to its delete action.
  page.flowerRow(1).open();
  testing::pump(300);
  write("garden-cards", page.flowerList());
  // Closed again, since the last picture draws the whole host and not just the sheet.
  page.flowerRow(1).close();
  testing::pump(300);

  page.harvestList()->card(1).clicked();
  ModalLayer* sheet = OverlayHost::of(page).topModal();
  ASSERT_NE(sheet, nullptr);
  // The sheet exists as soon as it is opened but is fully up only at progress 1.
  ASSERT_TRUE(testing::runUntil([&] { return sheet->progress() >= 1.0; }));
  testing::pump(150);
  write("harvest-sheet", host);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, GardenDetailScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
