// The flower list, the flower edit page, its date sheet and its calendar, drawn in both themes
// and both languages. The pictures go to $MELLIWAX_SCREENSHOT_DIR when it is set
// (scripts/page_screenshots.sh), else to a temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>


#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/flower_date_sheet.h"
#include "pages/flower_edit_page.h"
#include "pages/flower_list_page.h"
#include "recording_uploader.h"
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
using testing::findDescendant;
using testing::localTime;

using testing::Shot;

// Each Shot, a theme paired with a language, runs with its own fixture object and so with its own
// GardenFixture. The members are built in the order they are declared, and analytics_ comes last
// because it takes the clock and the debug member of data_.
class FlowerScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  void write(const std::string& picture, Gtk::Widget& widget) { shots_.write(picture, GetParam(), widget); }

  // Waits until the top sheet or dialog over `page` is fully open.
  void settleModal(Gtk::Widget& page) {
    // The top modal is looked up on each call, so the same helper serves the date sheet and then
    // the calendar opened from it. A failed assertion here leaves this helper but not the test
    // that called it.
    ModalLayer* layer = OverlayHost::of(page).topModal();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(testing::runUntil([&] { return layer->progress() >= 1.0; }));
    testing::pump(150);
  }

  // Returns the garden as the repository stored it. Callers need that copy because flower()
  // dereferences its id.
  Garden plant(const std::string& name, const char* icon, std::uint32_t color) {
    Garden garden;
    garden.name = name;
    garden.icon = GardenIcons::fromKey(icon);
    garden.iconColor = color;
    return data_.repository.insertGarden(garden);
  }

  // Adds a flower scheduled for the clock's present moment with `done` recorded sessions. Each
  // session is 25 minutes long and ends now, so with done = 2 both rows cover 15:05 to 15:30.
  void flower(const Garden& garden, const std::string& title, std::int64_t estimate, int done) {
    Flower flower;
    flower.gardenId = *garden.id;
    flower.title = title;
    flower.estimatedPomodoros = estimate;
    flower.scheduledDate = data_.clock.now();
    const Flower stored = data_.repository.insertFlower(flower);
    for (int i = 0; i < done; ++i)
      data_.repository.recordSession(data_.clock.now(), 25, stored.id, garden.id, data_.clock.now() - 25min);
  }

  testing::ScreenshotFolder shots_;
  testing::LocalTimeZone zone_{"Europe/Berlin"};
  testing::GardenFixture data_;
  // Declared ahead of analytics_, whose initialiser hands it to recordingSink; declared later, its
  // own nullptr initialiser would run after that call.
  testing::RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, data_.clock), data_.debug};
};

TEST_P(FlowerScreenshotTest, ListEditPageDateSheetAndCalendar) {
  const Shot shot = GetParam();
  const bool chinese = shot.language == AppLanguage::chinese;
  testing::ScopedLanguage language(shot.language);
  AppTheme::apply(shot.dark);
  // Set before any flower is planted, because flower() takes the scheduled date and the session
  // times from this clock.
  data_.clock.setWallTime(localTime(2025, 3, 12, 15, 30));

  data_.repository.flowerDefaultsIfEmpty();
  // Relies on the defaults just inserted: front() needs at least one garden.
  const Garden home = data_.repository.getAllGardens().front();
  const Garden thesis = plant(chinese ? "论文写作" : "Thesis writing", "edit_note", 0xFF2F80ED);
  const Garden piano = plant(chinese ? "钢琴练习" : "Piano practice", "piano", 0xFFEB5757);
  flower(thesis, chinese ? "写文献综述" : "Write the literature review", 4, 1);
  flower(piano, chinese ? "练习肖邦夜曲" : "Practise the Chopin nocturne", 2, 0);
  flower(home, chinese ? "回复邮件" : "Answer e-mails", 1, 0);
  flower(thesis,
         chinese ? "整理第三章的所有参考文献并检查每一条引用格式是否符合学校要求"
                 : "Collect every reference of chapter three and check each citation against the style guide",
         3, 2);

  // The window is declared last and so destroyed first, while the host, the navigator and the root
  // label it shows still exist.
  Gtk::Label root("root");
  Navigator navigator(root);
  OverlayHost host(navigator);
  Gtk::Window window;
  testing::showInWindow(window, host, 720, 900);

  auto list = std::make_unique<FlowerListPage>(
      true, FlowerListPageServices{data_.repository, analytics_, data_.clock,
                                   [](Gtk::Widget&, const Flower&, std::function<void()>) {}});
  // Taken before the move: the navigator then owns the page, but the object stays at the same
  // address.
  FlowerListPage& page = *list;
  navigator.push(std::move(list), {}, PageTransition::none());
  testing::pump(150);
  // One row for each of the four flower() calls above.
  ASSERT_EQ(page.list().size(), 4u);
  write("flower-list", host);

  page.tileAt(0).editButton().clicked();
  // A picture taken or a page cast during the transition could still concern the list page.
  ASSERT_TRUE(testing::runUntil([&] { return !navigator.transitioning(); }));
  auto* edit = dynamic_cast<FlowerEditPage*>(&navigator.topPage());
  ASSERT_NE(edit, nullptr);
  edit->estimateDropDown().select("4");
  testing::pump(150);
  write("flower-edit", host);

  edit->pickDate();
  settleModal(*edit);
  write("flower-date-sheet", host);

  // Choosing the custom date opens the calendar, which the next settleModal waits for as the new
  // top modal.
  findDescendant<FlowerDateSheet>(*OverlayHost::of(*edit).topModal())
      ->row(FlowerDateChoice::custom)
      .clicked();
  settleModal(*edit);
  write("flower-calendar", host);

  // The theme reached the page: its top corner is the scheme's surface under the scrim.
  testing::expectThemeReached(host, shot.dark);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, FlowerScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
