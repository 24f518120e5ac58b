// The garden page and the planting page, drawn in both themes and both languages. The pictures
// go to $MELLIWAX_SCREENSHOT_DIR when it is set (scripts/page_screenshots.sh), else to a
// temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>


#include "garden_fixture.h"
#include "pages/garden_page.h"
#include "pages/plant_garden_page.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;

using testing::Shot;

// Draws the garden page, the filled planting form and the form with its name error, once for each
// theme and language pair. Sample gardens and flowers are written first, then the page is opened
// over the same repository and driven through its own buttons to reach the next picture. Each
// picture waits until loading or transitions are over, and a few checks make sure that the
// expected state is on screen.
class GardenScreenshotTest : public ::testing::TestWithParam<Shot>, protected testing::GardenFixture {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  void write(const std::string& picture, Gtk::Widget& widget) { shots_.write(picture, GetParam(), widget); }

  void plantGardens(bool chinese) {
    repository.flowerDefaultsIfEmpty();
    const std::string defaultId = *repository.getAllGardens().front().id;
    // The totals are set directly on the row, so no sessions have to be recorded for them.
    database.db().update("gardens", {{"nectar_minutes", std::int64_t{750}}, {"flowers", std::int64_t{4}}},
                         "id = ?", {defaultId});
    struct Planted {
      const char* english;
      const char* chinese;
      std::uint32_t accent;
      const char* icon;
      std::int64_t minutes;
      std::int64_t flowers;
    } planted[] = {
        {"Thesis writing", "论文写作", 0xFF2F6B4F, "edit_note", 1500, 7},
        {"Reading list", "阅读清单", 0xFFF4A261, "menu_book_outlined", 45, 2},
        {"A garden whose name is far too long to fit on one line of its card",
         "一个名字很长很长很长很长很长很长很长很长很长很长的花园", 0xFF8D6E63, "piano", 0, 0},
    };
    for (const Planted& p : planted) {
      Garden garden;
      garden.name = chinese ? p.chinese : p.english;
      garden.accentColor = garden.iconColor = p.accent;
      // The icon's background is its own accent colour at 18 percent opacity.
      garden.iconBackground = withOpacity(p.accent, 0.18);
      garden.icon = GardenIcons::fromKey(p.icon);
      const Garden stored = repository.insertGarden(garden);
      database.db().update("gardens", {{"nectar_minutes", p.minutes}, {"flowers", p.flowers}}, "id = ?",
                           {*stored.id});
    }
    for (int i = 0; i < 5; ++i) {
      Flower flower;
      flower.gardenId = defaultId;
      flower.title = "Flower " + std::to_string(i);
      // Whole-number division puts flowers 0 to 2 on today (i / 3 is 0) and flowers 3 and 4 on
      // tomorrow (i / 3 is 1).
      flower.scheduledDate = clock.now() + std::chrono::hours(24 * (i / 3));
      repository.insertFlower(flower);
    }
  }

  testing::ScreenshotFolder shots_;
};

TEST_P(GardenScreenshotTest, GardenPageAndPlantingPage) {
  const Shot shot = GetParam();
  testing::ScopedLanguage language(shot.language);
  AppTheme::apply(shot.dark);
  // Set before planting, because the flowers' dates are taken from this clock. Noon keeps them
  // clear of midnight.
  clock.setWallTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12) + 12h);
  plantGardens(shot.language == AppLanguage::chinese);

  GardenPage page(GardenPageServices{repository, {}});
  Navigator navigator(page);
  // Page, navigator and host are each built on the one before, so they are declared in this order
  // and destroyed in reverse.
  OverlayHost host(navigator);
  Gtk::Window window;
  testing::showInWindow(window, host, 720, 900);
  ASSERT_TRUE(testing::runUntil([&] { return !page.loading(); }));
  testing::pump(150);
  // Matches the three flowers planned for today; the two for tomorrow are left out.
  EXPECT_EQ(page.todayCountLabel().get_text(), "3");
  write("garden-page", host);

  page.plantButton().clicked();
  // Both conditions are needed: the new page can be on the stack while it is still moving in.
  ASSERT_TRUE(testing::runUntil([&] { return navigator.depth() == 1 && !navigator.transitioning(); }));
  auto& planting = dynamic_cast<PlantGardenPage&>(navigator.topPage());
  planting.nameField().set_text(shot.language == AppLanguage::chinese ? "深度工作" : "Deep Work");
  planting.colorChoice(2).clicked();
  planting.iconChoice(4).clicked();
  testing::pump(150);
  write("plant-garden", host);

  // Saving with an empty name keeps the form open and shows the error under test.
  planting.nameField().set_text("");
  planting.saveButton().clicked();
  testing::pump(150);
  // Stops before the picture is written if the error did not appear.
  ASSERT_TRUE(planting.nameError().get_visible());
  write("plant-garden-error", host);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, GardenScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
