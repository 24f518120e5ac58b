// The weekly report page and its card over a temporary encrypted database, with a fake save
// dialog: what the card says, the comparison with last week, and saving the card as a PNG.
#include "pages/weekly_report_page.h"

#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "garden_fixture.h"
#include "l10n/app_localizations.h"
#include "local_zone.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "ui_events.h"
#include "utils/app_config.h"
#include "widgets/overlay_host.h"
#include "write_failures.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::localTime;
using testing::ScopedLanguage;

// The save dialog: remembers what it was asked and answers with `answer`, at once or, while
// `hold` is set, when the test calls `respond`.
struct FakeSaveDialog {
  struct Call {
    std::string title;
    std::string suggestedName;
  };
  std::vector<Call> calls;
  std::optional<std::string> answer;
  bool hold = false;
  // The page's callback for a request not yet answered; empty again once respond() has taken it.
  std::function<void(std::optional<std::string>)> pending;

  // Empties `pending` before running the callback, so a new request made from inside it is not
  // wiped afterwards. A request must be waiting: calling an empty std::function throws.
  void respond() {
    auto chosen = std::move(pending);
    pending = nullptr;
    chosen(answer);
  }
};

// Sorted, because a directory is listed in no particular order and the tests compare whole lists.
std::vector<std::string> filesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What zbarimg reads from a picture (empty when it finds no code).
std::string decodeQr(const std::filesystem::path& picture) {
  // The single quotes keep the shell from splitting a path that contains spaces.
  const std::string command = "zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null";
  // The pipe is closed with pclose when the function ends. If popen fails the pointer is null, the
  // loop reads nothing and the result is empty.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) out += buffer.data();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A page over a temporary database, with the clock standing at a Friday afternoon in Berlin. The
// tests first add gardens and sessions, then call openPage(), and set the dialog's answer before
// they share.
class WeeklyReportTest : public ::testing::Test {
 protected:
  WeeklyReportTest() : zone_("Europe/Berlin") {
    // The build may leave the website empty; the card then has no code to scan.
    if (AppConfig::websiteUrl().empty())
      website_.emplace("MELLIWAX_WEBSITE_URL", "https://melliwax.example/");
    fixture_.clock.setWallTime(localTime(2025, 3, 7, 15, 0));  // Friday; the week is 3-9 March
    analytics_.init();
  }

  // Drops the old host before the old page, since the host was built over that page. The dialog
  // callback goes through `pending` whether it is answered at once or held, so both ways run the
  // same code.
  WeeklyReportPage& openPage() {
    host_.reset();
    page_.reset();
    page_ = std::make_unique<WeeklyReportPage>(
        WeeklyReportPageServices{fixture_.stats, fixture_.repository, analytics_, fixture_.clock,
                                 [this](Gtk::Widget&, const std::string& title, const std::string& name,
                                        std::function<void(std::optional<std::string>)> chosen) {
                                   dialog_.calls.push_back({title, name});
                                   dialog_.pending = std::move(chosen);
                                   // Unless the answer is held, it arrives inside the page's own
                                   // call to the dialog, and the outcome can be checked right
                                   // after the click.
                                   if (!dialog_.hold) dialog_.respond();
                                 },
                                 AppConfig::websiteUrl()});
    host_ = std::make_unique<OverlayHost>(*page_);
    testing::showInWindow(window_, *host_, 520, 900);
    return *page_;
  }

  Garden plant(const std::string& name) {
    Garden garden;
    garden.name = name;
    return fixture_.repository.insertGarden(garden);
  }

  // Works the start back from the end: 25 minutes completed at 9:00 started at 8:35. The session
  // names no flower.
  void harvest(TimePoint completedAt, std::int64_t minutes, const std::optional<std::string>& gardenId) {
    fixture_.repository.recordSession(completedAt, minutes, std::nullopt, gardenId,
                                      completedAt - std::chrono::minutes(minutes));
  }

  // Flushes first, so that events still waiting reach the uploader. The list holds the names of
  // the whole test so far, not just those since the last call.
  std::vector<std::string> eventNames() {
    analytics_.flush();
    std::vector<std::string> names;
    if (uploader_ != nullptr)
      for (const auto& row : uploader_->rows()) names.push_back(row["name"].get<std::string>());
    return names;
  }

  std::string message() const {
    const Snackbar* snackbar = host_->currentSnackbar();
    return snackbar ? snackbar->text() : "<none>";
  }

  // Declared first, so the time zone is in place before the other members are built and is the
  // last of them to go.
  testing::LocalTimeZone zone_;
  std::optional<testing::ScopedEnv> website_;
  testing::GardenFixture fixture_;
  // Has to stand before analytics_, whose initialiser hands it to recordingSink(). Declared after
  // it, the nullptr here would be assigned later and wipe out the pointer.
  testing::RecordingUploader* uploader_ = nullptr;
  std::ostringstream console_;
  AnalyticsService analytics_{testing::recordingSink(uploader_, fixture_.clock), console_};
  FakeSaveDialog dialog_;
  testing::TempDir saveDirectory_;
  Gtk::Window window_;
  // Declared before host_, so that at the end of a test the host is destroyed first and the page
  // it was built over second.
  std::unique_ptr<WeeklyReportPage> page_;
  std::unique_ptr<OverlayHost> host_;
};

TEST_F(WeeklyReportTest, TheCardSumsUpTheCurrentWeek) {
  const Garden writing = plant("Writing");
  const Garden reading = plant("Reading");
  harvest(localTime(2025, 2, 28, 10, 0), 40, writing.id);  // last week
  harvest(localTime(2025, 3, 3, 9, 0), 25, reading.id);
  harvest(localTime(2025, 3, 6, 9, 0), 25, writing.id);
  harvest(localTime(2025, 3, 7, 9, 0), 25, writing.id);
  harvest(localTime(2025, 3, 7, 11, 0), 30, writing.id);

  WeeklyReportPage& page = openPage();
  ASSERT_FALSE(page.loading());
  ASSERT_NE(page.card(), nullptr);
  const WeeklyReportCard& card = *page.card();
  EXPECT_EQ(card.weekRange().get_text(), "3/3 – 3/9");
  EXPECT_EQ(card.drops().get_text(), "4");
  // 25 + 25 + 25 + 30 = 105 minutes. The 40 minutes of 28 February belong to the week before and
  // count just for the comparison, 105 - 40 = 65 more.
  EXPECT_EQ(card.duration().get_text(), "1 hr 45 min");
  // The harvests lie on 3, 6 and 7 March: three days, of which the 6th and the 7th run up to today
  // and make the streak.
  EXPECT_EQ(card.chips(), (std::vector<std::string>{"2-day streak", "3 days with harvest"}));
  // Decided by minutes in the current week: 25 + 25 + 30 = 80 for Writing against 25 for Reading.
  EXPECT_EQ(card.topGardenLine(), "Most time in \"Writing\"");
  EXPECT_EQ(card.hostLine(), WeeklyReportCard::hostOf(AppConfig::websiteUrl()));
  EXPECT_EQ(page.comparison()->text().get_text(), "65 min more than last week");
  EXPECT_EQ(page.comparison()->icon(), AppIcons::trendingUp);
  EXPECT_TRUE(page.shareButton().get_sensitive());
  EXPECT_TRUE(page.shareIconButton().get_sensitive());
  EXPECT_EQ(testing::accessibleName(page.shareIconButton()), "Share this week");
  EXPECT_EQ(eventNames(), std::vector<std::string>{"weekly_report_view"});

  // The language changes while the page is open and its texts have to follow. The card is asked
  // for again instead of being read through `card`, so the checks also hold if the page has built
  // a new one.
  ScopedLanguage chinese(AppLanguage::chinese);
  ASSERT_NE(page.card(), nullptr);
  EXPECT_EQ(page.card()->chips(), (std::vector<std::string>{"连续 2 天", "3 天有收获"}));
  EXPECT_EQ(page.card()->topGardenLine(), "最常在「Writing」采蜜");
  EXPECT_EQ(page.card()->duration().get_text(), "1 小时 45 分钟");
  EXPECT_EQ(page.comparison()->text().get_text(), "比上周多 65 分钟");
  EXPECT_EQ(testing::accessibleName(page.shareButton()), "分享本周成绩");
}

TEST(WeeklyReportComparisonText, ComparesWithLastWeeksMinutes) {
  struct Case {
    std::int64_t sessions;
    std::int64_t minutes;
    std::int64_t previous;
    char32_t icon;
    const char* english;
    const char* chinese;
  };
  // With minutes last week, the sign of the difference picks icon and text, even for an empty
  // week: 0 - 30 gives 30 less. With none last week there is nothing to subtract, and the sessions
  // of this week choose between the last two texts.
  const Case cases[] = {
      {4, 100, 100, AppIcons::trendingFlat, "Same as last week", "与上周持平"},
      {6, 160, 100, AppIcons::trendingUp, "60 min more than last week", "比上周多 60 分钟"},
      {1, 101, 100, AppIcons::trendingUp, "1 min more than last week", "比上周多 1 分钟"},
      {2, 50, 100, AppIcons::trendingDown, "50 min less than last week", "比上周少 50 分钟"},
      {0, 0, 30, AppIcons::trendingDown, "30 min less than last week", "比上周少 30 分钟"},
      {3, 75, 0, AppIcons::autoAwesome, "No focus time last week", "上周没有专注记录"},
      {0, 0, 0, AppIcons::flag, "No honey yet this week — start a session!",
       "本周还没有采到蜂蜜，去专注一次吧"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    const WeeklyReport report{
        .sessionCount = c.sessions, .totalMinutes = c.minutes, .previousWeekMinutes = c.previous};
    EXPECT_EQ(WeeklyReportComparison::of(report).icon, c.icon);
    EXPECT_EQ(WeeklyReportComparison::of(report).text, c.english);
    // Lasts until the end of this round, so the next case is read in English again.
    ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(WeeklyReportComparison::of(report).text, c.chinese);
  }
}

TEST(WeeklyReportCardHost, TheHostIsTheAddressWithoutSchemeAndTrailingSlash) {
  // The third case shows that a path stays part of the host line and that several trailing slashes
  // go; the last one that an address without a scheme is taken as it is.
  const std::pair<const char*, const char*> cases[] = {{"https://melliwax.example/", "melliwax.example"},
                                                       {"https://melliwax.example", "melliwax.example"},
                                                       {"http://example.org/hive//", "example.org/hive"},
                                                       {"melliwax.example/", "melliwax.example"}};
  for (const auto& [url, host] : cases) EXPECT_EQ(WeeklyReportCard::hostOf(url), host) << url;
}

TEST_F(WeeklyReportTest, AnEmptyWeekCannotBeSharedAndShowsNoChipsOrGarden) {
  harvest(localTime(2025, 2, 20, 10, 0), 25, std::nullopt);  // long ago: no streak, no last week
  WeeklyReportPage& page = openPage();
  ASSERT_NE(page.card(), nullptr);
  EXPECT_EQ(page.card()->drops().get_text(), "0");
  // A total below an hour is written without the hours part.
  EXPECT_EQ(page.card()->duration().get_text(), "0 min");
  EXPECT_TRUE(page.card()->chips().empty());
  EXPECT_EQ(page.card()->topGardenLine(), "");
  EXPECT_EQ(page.comparison()->text().get_text(), "No honey yet this week — start a session!");
  EXPECT_FALSE(page.shareButton().get_sensitive());
  EXPECT_FALSE(page.shareIconButton().get_sensitive());
}

TEST_F(WeeklyReportTest, OnlyTheDaysChipWithoutAStreakAndNoGardenLineForADeletedGarden) {
  harvest(localTime(2025, 3, 3, 10, 0), 25, std::string("a-garden-that-was-deleted"));
  harvest(localTime(2025, 3, 4, 10, 0), 25, std::string("a-garden-that-was-deleted"));
  WeeklyReportPage& page = openPage();
  // The last harvest was on Tuesday 4 March and the clock stands at Friday the 7th, so the run of
  // two days has ended.
  EXPECT_EQ(page.streak(), 0);
  EXPECT_EQ(page.card()->chips(), std::vector<std::string>{"2 days with harvest"});
  // The sessions still count towards days and minutes, but their garden id matches no garden, so
  // there is no name to show.
  EXPECT_FALSE(page.topGarden().has_value());
  EXPECT_EQ(page.card()->topGardenLine(), "");
  EXPECT_EQ(page.comparison()->text().get_text(), "No focus time last week");
}

TEST_F(WeeklyReportTest, TheDefaultGardenIsNamedMyGarden) {
  // The new database has no garden yet; this adds the default one, which front() then returns.
  fixture_.repository.flowerDefaultsIfEmpty();
  const Garden home = fixture_.repository.getAllGardens().front();
  harvest(localTime(2025, 3, 7, 10, 0), 25, home.id);
  WeeklyReportPage& page = openPage();
  EXPECT_EQ(page.card()->topGardenLine(), "Most time in \"My Garden\"");
  EXPECT_EQ(page.card()->chips(), (std::vector<std::string>{"1-day streak", "1 days with harvest"}));
}

TEST(WeeklyReportFileName, IsTheLocalDateOfTheMoment) {
  // Auckland is 13 hours ahead of UTC in March, so 9:30 on the 7th is still the 6th in UTC. A file
  // name built from the UTC date would read 20250306 and fail.
  testing::LocalTimeZone zone("Pacific/Auckland");
  EXPECT_EQ(WeeklyReportPage::imageFileName(localTime(2025, 3, 7, 9, 30)), "melliwax-weekly-20250307.png");
  EXPECT_EQ(WeeklyReportPage::imageFileName(localTime(2025, 12, 31, 23, 59)), "melliwax-weekly-20251231.png");
  EXPECT_EQ(WeeklyReportPage::imageFileName(localTime(2026, 1, 1, 0, 0)), "melliwax-weekly-20260101.png");
}

TEST_F(WeeklyReportTest, SavingTheCardWritesAPngWhoseCodeLeadsToTheWebsite) {
  harvest(localTime(2025, 3, 7, 9, 0), 25, std::nullopt);
  WeeklyReportPage& page = openPage();
  const std::filesystem::path target = saveDirectory_ / "report.png";
  // Set before the click, because the fake dialog answers while the click is being handled.
  dialog_.answer = target.string();
  page.shareButton().clicked();

  ASSERT_EQ(dialog_.calls.size(), 1u);
  EXPECT_EQ(dialog_.calls[0].title, "Save weekly report image");
  EXPECT_EQ(dialog_.calls[0].suggestedName, "melliwax-weekly-20250307.png");
  EXPECT_EQ(message(), "Saved to " + target.string());
  // The picture is written to a temporary file and then renamed, so a second name here would mean
  // that the temporary one stayed behind.
  EXPECT_EQ(filesIn(saveDirectory_.path()), std::vector<std::string>{"report.png"});
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"weekly_report_view", "share_click"}));
  EXPECT_FALSE(page.sharing());
  EXPECT_TRUE(page.shareButton().get_sensitive());

  const auto picture = Cairo::ImageSurface::create_from_png(target.string());
  // The picture is drawn at three pixels for each unit of the card's size on the page, in both
  // directions.
  EXPECT_EQ(picture->get_width(), 3 * WeeklyReportCard::kWidth);
  EXPECT_EQ(picture->get_height(), 3 * page.card()->get_allocated_height());
  // Skips just the reading of the code; the checks above have run by now and their failures still
  // count.
  if (!std::filesystem::exists("/usr/bin/zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  EXPECT_EQ(decodeQr(target), AppConfig::websiteUrl());
}

TEST_F(WeeklyReportTest, EveryOutcomeOfTheSaveDialogHasItsMessageAndLeavesNoTemporaryFile) {
  harvest(localTime(2025, 3, 7, 9, 0), 25, std::nullopt);
  struct Case {
    const char* name;
    // Gets the empty folder of its case, puts in place whatever the save should meet there, and
    // returns the dialog's answer; nullopt stands for a cancelled dialog.
    std::function<std::optional<std::string>(const std::filesystem::path& folder)> prepare;
    const char* message;
    // Whether a share_click event is expected, which is the case just when a picture was saved.
    bool clicked;
    // What the folder holds afterwards, including what `prepare` put there; anything more would be
    // a leftover.
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"cancelled",
       [](const std::filesystem::path&) { return std::nullopt; },
       "Couldn't share. Please try again.",
       false,
       {}},
      {"saved over an older picture",
       [](const std::filesystem::path& folder) {
         // The stream is a temporary and closes at the end of the statement, so the older picture
         // is on disk before the page saves over it.
         std::ofstream(folder / "old.png") << "older picture";
         return (folder / "old.png").string();
       },
       "Saved to <target>",
       true,
       {"old.png"}},
      // Renaming onto a folder fails after the temporary file was written.
      {"failed: the target is a folder",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder / "taken.png");
         return (folder / "taken.png").string();
       },
       "Couldn't share. Please try again.",
       false,
       {"taken.png"}},
      {"failed: the folder does not exist",
       [](const std::filesystem::path& folder) { return (folder / "missing" / "report.png").string(); },
       "Couldn't share. Please try again.",
       false,
       {}},
  };
  // One page serves all the cases, which also shows that a cancelled or failed save leaves it
  // ready for the next.
  WeeklyReportPage& page = openPage();
  eventNames();
  std::size_t clicks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    dialog_.answer = c.prepare(folder.path());
    page.share();
    std::string expected = c.message;
    // The target's path is known only once the case has its folder, so the 8 characters of
    // "<target>" are swapped for it here.
    if (const auto at = expected.find("<target>"); at != std::string::npos)
      expected.replace(at, 8, dialog_.answer.value_or(""));
    EXPECT_EQ(message(), expected);
    EXPECT_EQ(filesIn(folder.path()), c.files);
    // The event list grows from case to case, so the expected number is that of the successful
    // saves so far.
    if (c.clicked) ++clicks;
    const auto names = eventNames();
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), "share_click")), clicks);
    EXPECT_FALSE(page.sharing());
    EXPECT_TRUE(page.shareButton().get_sensitive());
  }
}

TEST_F(WeeklyReportTest, AReadOnlyFolderFailsWithoutLeavingAFile) {
  harvest(localTime(2025, 3, 7, 9, 0), 25, std::nullopt);
  WeeklyReportPage& page = openPage();
  // Made read-only after the page is open and until the test ends. Listing the folder below needs
  // no write permission, so it still works.
  testing::ReadOnlyFolder readOnly(saveDirectory_.path());
  dialog_.answer = (saveDirectory_ / "report.png").string();
  page.share();
  EXPECT_EQ(message(), "Couldn't share. Please try again.");
  EXPECT_TRUE(filesIn(saveDirectory_.path()).empty());
}

TEST_F(WeeklyReportTest, WhileTheDialogIsOpenTheShareControlsAreDisabled) {
  harvest(localTime(2025, 3, 7, 9, 0), 25, std::nullopt);
  WeeklyReportPage& page = openPage();
  // Keeps the page's callback in `pending`, which leaves the page in the middle of sharing.
  dialog_.hold = true;
  dialog_.answer = (saveDirectory_ / "report.png").string();
  page.shareIconButton().clicked();
  ASSERT_EQ(dialog_.calls.size(), 1u);
  EXPECT_TRUE(page.sharing());
  EXPECT_FALSE(page.shareButton().get_sensitive());
  EXPECT_FALSE(page.shareIconButton().get_sensitive());
  // Called directly, past the disabled buttons: share() itself must refuse while a dialog is open,
  // so the number of calls stays at one.
  page.share();
  EXPECT_EQ(dialog_.calls.size(), 1u);

  // Closed before the answer: the picture is still saved, the page is not touched.
  page_.reset();
  dialog_.respond();
  EXPECT_EQ(filesIn(saveDirectory_.path()), std::vector<std::string>{"report.png"});
  // The event is recorded although the page is gone, because analytics_ belongs to the test and
  // outlives it.
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "share_click"), 1);
}

}  // namespace
}  // namespace melliwax
