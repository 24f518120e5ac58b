// The storage page and the weekly report drawn in both themes and both languages. The pictures
// go to $MELLIWAX_SCREENSHOT_DIR when it is set (scripts/page_screenshots.sh), else to a
// temporary directory.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sstream>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "pages/storage_page.h"
#include "pages/weekly_report_page.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "utils/app_config.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;

using testing::Shot;

// gtest builds a new fixture for every Shot, so each theme and language starts from its own garden
// data and clock. Members are built in declaration order: the zone comes first, and analytics_
// comes last because its initializer uses uploader_, the fixture's clock and console_.
class StorageScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  // Loaded once for the suite, before the first page lays out its text.
  static void SetUpTestSuite() { loadAppFonts(); }

  StorageScreenshotTest() : zone_("Europe/Berlin") {
    // A website address that is already configured is kept. Otherwise one is put in the
    // environment before the report page asks for it, and the optional member holds it for as long
    // as the fixture lives.
    if (AppConfig::websiteUrl().empty())
      website_.emplace("MELLIWAX_WEBSITE_URL", "https://melliwax.example/");
    // Wednesday afternoon, so the sessions planted below fall before "now" and the current week is
    // only partly over.
    fixture_.clock.setWallTime(localTime(2025, 3, 12, 15, 30));
    analytics_.init();
  }

  // A week of honey in a few gardens, with flowers, a spilled session and last week's minutes.
  void plantAHive(bool chinese) {
    auto& repository = fixture_.repository;
    repository.flowerDefaultsIfEmpty();
    // front() needs at least one garden, which the call above provides.
    const Garden home = repository.getAllGardens().front();
    Garden thesis;
    thesis.name = chinese ? "论文写作" : "Thesis writing";
    thesis.icon = GardenIcons::fromKey("edit_note");
    // The returned copy replaces the local one because it carries the id, which the flower and the
    // sessions dereference later.
    thesis = repository.insertGarden(thesis);
    Garden reading;
    reading.name = chinese ? "阅读" : "Reading";
    reading = repository.insertGarden(reading);
    Flower chapter;
    chapter.gardenId = *thesis.id;
    chapter.title = chinese ? "第二章：方法" : "Chapter 2: Methods";
    chapter = repository.insertFlower(chapter);
    // `at` is the end of the session and the start is worked out from the length: 25 minutes
    // ending at 9:30 began at 9:05. The garden comes before the flower here, but recordSession
    // takes them the other way round.
    const auto record = [&](TimePoint at, int minutes, const std::optional<std::string>& garden,
                            const std::optional<std::string>& flower = std::nullopt) {
      repository.recordSession(at, minutes, flower, garden, at - std::chrono::minutes(minutes));
    };
    // This week's six sessions add up to 175 minutes, against these 50.
    record(localTime(2025, 3, 5, 10, 0), 50, thesis.id);  // last week
    record(localTime(2025, 3, 10, 9, 30), 25, thesis.id, chapter.id);
    record(localTime(2025, 3, 10, 11, 0), 25, reading.id);
    record(localTime(2025, 3, 11, 20, 15), 45, home.id);
    record(localTime(2025, 3, 12, 9, 5), 25, thesis.id, chapter.id);
    record(localTime(2025, 3, 12, 9, 40), 25, thesis.id, chapter.id);
    record(localTime(2025, 3, 12, 13, 20), 30, reading.id);
    repository.recordAbortedSession(std::nullopt, home.id, localTime(2025, 3, 12, 14, 0));
  }

  testing::ScreenshotFolder shots_;
  testing::LocalTimeZone zone_;
  std::optional<testing::ScopedEnv> website_;
  testing::GardenFixture fixture_;
  testing::RecordingUploader* uploader_ = nullptr;
  std::ostringstream console_;
  AnalyticsService analytics_{testing::recordingSink(uploader_, fixture_.clock), console_};
};

TEST_P(StorageScreenshotTest, StoragePageAndWeeklyReport) {
  const Shot shot = GetParam();
  // Must outlive both pages, which are built and drawn further down.
  testing::ScopedLanguage language(shot.language);
  AppTheme::apply(shot.dark);
  plantAHive(shot.language == AppLanguage::chinese);

  StoragePage page(
      StoragePageServices{fixture_.stats, fixture_.repository, fixture_.clock, fixture_.clock, {}, {}});
  OverlayHost host(page);
  Gtk::Window window;
  testing::showInWindow(window, host, 640, 1310);
  testing::pump(100);
  // A wrong number of entries ends the test before a picture is written.
  ASSERT_EQ(page.harvestEntries().size(), 3u);
  shots_.write("storage", shot, host);

  WeeklyReportPage report(WeeklyReportPageServices{
      fixture_.stats, fixture_.repository, analytics_, fixture_.clock, {}, AppConfig::websiteUrl()});
  OverlayHost reportHost(report);
  Gtk::Window reportWindow;
  testing::showInWindow(reportWindow, reportHost, 520, 700);
  testing::pump(100);
  // An assertion rather than an expectation, because the card is dereferenced for the last
  // picture.
  ASSERT_NE(report.card(), nullptr);
  shots_.write("weekly-report", shot, reportHost);
  // The image the report saves: the card alone at three device pixels per unit.
  shots_.write("weekly-report-card", shot, *report.card(), 3.0);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, StorageScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
