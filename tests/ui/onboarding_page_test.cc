/*
 * Checks the first-start page and the gate that chooses between it and the main shell. Pressing
 * the start button stores the focus length, plants a starter flower if there is none, marks
 * onboarding as completed and records an analytics event. The tests press real buttons on a page
 * backed by a temporary database, then read back the settings, flowers and sent events. The gate
 * tests use plain labels as screens and cover both the initial choice and the later switch, which
 * needs the main loop to run.
 */
#include "pages/onboarding_page.h"

#include <glibmm/exceptionhandler.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <sstream>

#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "onboarding_gate.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "temp_database.h"
#include "ui_events.h"

namespace melliwax {
namespace {

using testing::FakeClock;
using testing::RecordingUploader;
using testing::TempAppDatabase;
using testing::TempDir;

class OnboardingPageTest : public ::testing::Test {
 protected:
  // This body runs after all members are built, page_ included, so the page exists before the
  // default garden and settings are written.
  OnboardingPageTest() {
    analytics_.init();
    gardens_.flowerDefaultsIfEmpty();
    settings_.ensureDefaults();
  }

  std::vector<Flower> flowers() { return gardens_.getAllFlowers(); }
  std::string stored(const char* key) { return settings_.load()[key]; }
  // Events are held back until flushed, so the flush must come before the rows are read. Without
  // an uploader the result is an empty list.
  std::vector<nlohmann::json> sentEvents() {
    analytics_.flush();
    return uploader_ ? uploader_->rows() : std::vector<nlohmann::json>{};
  }

  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  FakeClock clock_;
  std::ostringstream debug_;
  TimerSettingsStore settings_{database_.database};
  GardenRepository gardens_{[this] { return database_.database.db(); },
                            [] { return std::string("device-1"); }, clock_, debug_};
  // Declared before analytics_, whose sink setup fills it in. Placed after, its own initializer
  // would set it back to null.
  RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, clock_), debug_};
  OnboardingStore onboarding_{settings_};
  // Declared after the stores and services it is given, so it is destroyed before them.
  OnboardingPage page_{{settings_, gardens_, analytics_, onboarding_}};
  // Last, so the interface is English again before the rest is taken down.
  testing::ScopedLanguage language_{AppLanguage::english};
};

TEST_F(OnboardingPageTest, StartsAt25AndStoresTheChosenLengthWithAStarterFlower) {
  struct Case {
    AppLanguage language;
    int minutes;
    std::string title;
  };
  // The first case moves away from the preselected 25. The second taps the option that is already
  // selected, which must keep it selected.
  const std::vector<Case> cases = {{AppLanguage::english, 15, "Try it: focus 15 min"},
                                   {AppLanguage::chinese, 25, "试试看：专注 25 分钟"}};
  for (const auto& c : cases) {
    // Each case needs its own database, because a flower left from the first would stop the second
    // from getting a starter flower. analytics_ is shared on purpose, so the events of both cases
    // are checked together at the end.
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    GardenRepository gardens([&] { return database.database.db(); }, [] { return std::string("device-1"); },
                             clock_, debug_);
    gardens.flowerDefaultsIfEmpty();
    OnboardingStore onboarding(settings);
    // Set before the start button is pressed, because the flower's title is stored as text in the
    // language active at that time.
    AppLocalizations::setActive(c.language);
    OnboardingPage page({settings, gardens, analytics_, onboarding});
    EXPECT_EQ(page.selectedMinutes(), 25);
    page.optionButton(c.minutes).clicked();
    EXPECT_EQ(page.selectedMinutes(), c.minutes);
    EXPECT_TRUE(page.optionButton(c.minutes).get_style_context()->has_class("selected"));

    page.startButton().clicked();
    EXPECT_EQ(settings.load()["work_minutes"], std::to_string(c.minutes));
    EXPECT_EQ(settings.load()["onboarding_completed"], "1");
    EXPECT_TRUE(onboarding.completed().value());
    const auto planted = gardens.getAllFlowers();
    ASSERT_EQ(planted.size(), 1u);
    EXPECT_EQ(planted[0].title, c.title);
    EXPECT_EQ(planted[0].estimatedPomodoros, 1);
    EXPECT_FALSE(page.busy());
    EXPECT_TRUE(page.startButton().get_sensitive());
  }
  const auto events = sentEvents();
  // The assertion ends the test on a wrong count, before the indexing below could go out of range.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "onboarding_complete");
  EXPECT_EQ(events[0]["params"]["work_minutes"], 15);
  EXPECT_EQ(events[1]["params"]["work_minutes"], 25);
}

TEST_F(OnboardingPageTest, ASecondTapWhileBusyDoesNothing) {
  int nestedTaps = 0;
  // The first write is under way when the user taps again.
  settings_.revision().signalChanged().connect([&](int) {
    if (nestedTaps++ == 0) {
      EXPECT_TRUE(page_.busy());
      EXPECT_FALSE(page_.startButton().get_sensitive());
      // clicked() emits the signal directly, even on an insensitive button, so the page's own busy
      // check has to stop this tap.
      page_.startButton().clicked();
    }
  });
  page_.startButton().clicked();
  EXPECT_EQ(flowers().size(), 1u);
  EXPECT_EQ(sentEvents().size(), 1u);
  EXPECT_FALSE(page_.busy());
}

TEST_F(OnboardingPageTest, TabReachesEveryChoiceAndTheStartButton) {
  Gtk::Window window;
  testing::showInWindow(window, page_, 800, 640);
  EXPECT_EQ(testing::missedByTab(window, page_), "");
  // Guards the line above, which would also pass on a page with nothing to focus.
  EXPECT_FALSE(testing::focusableWidgets(page_).empty());
}

// Sizes as the program draws them (the test programs run with its stylesheet), in all
// languages, in the program's default window and in one narrower than the column.
TEST_F(OnboardingPageTest, TheColumnAndItsControlsHaveTheirSizesUnderTheProgramsStylesheet) {
  struct Case {
    AppLanguage language;
    int windowWidth;
  };
  for (const Case& c : {Case{AppLanguage::english, 800}, Case{AppLanguage::chinese, 800},
                        Case{AppLanguage::english, 400}, Case{AppLanguage::chinese, 400}}) {
    SCOPED_TRACE(std::string(c.language == AppLanguage::chinese ? "zh" : "en") + " in " +
                 std::to_string(c.windowWidth));
    AppLocalizations::setActive(c.language);
    Gtk::Window window;
    testing::showInWindow(window, page_, c.windowWidth, 600);
    // Gives a widget's rectangle in the page's coordinates, so that positions of widgets with
    // different parents can be compared.
    auto areaOf = [&](Gtk::Widget& widget) {
      int x = 0;
      int y = 0;
      widget.translate_coordinates(page_, 0, 0, x, y);
      return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
    };

    const Gdk::Rectangle column = areaOf(page_.column());
    const int pageWidth = page_.get_allocated_width();
    // In a page 400 wide the column is 360, which puts its left edge at (400 - 360) / 2 = 20.
    EXPECT_EQ(column.get_width(), std::min(OnboardingPage::kColumnWidth, pageWidth - 40));
    EXPECT_EQ(column.get_x(), (pageWidth - column.get_width()) / 2) << "centred";

    const Gdk::Rectangle start = areaOf(page_.startButton());
    EXPECT_EQ(start.get_height(), 52);
    EXPECT_EQ(start.get_width(), column.get_width());
    int radius = 0;
    auto style = page_.startButton().get_style_context();
    // The radius is read for the button's current state through the C call, whose argument list
    // must end with nullptr.
    gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "border-radius",
                          &radius, nullptr);
    // At a height of 52 the radius must be at least 26.
    EXPECT_GE(2 * radius, start.get_height()) << "fully rounded ends";

    const Gdk::Rectangle tile15 = areaOf(page_.optionButton(15));
    // 25 is preselected and nothing has been tapped, so this tile shows the selected style and the
    // 15 tile the normal one. Equal sizes mean that selecting a tile does not shift the layout.
    const Gdk::Rectangle tile25 = areaOf(page_.optionButton(25));
    EXPECT_EQ(tile15.get_height(), 52) << "not selected";
    EXPECT_EQ(tile25.get_height(), 52) << "selected, with its wider border";
    EXPECT_EQ(tile15.get_width(), tile25.get_width());
    // The distance from the right edge of the 15 tile to the left edge of the 25 tile, so the two
    // must be neighbours in this order.
    EXPECT_EQ(tile25.get_x() - (tile15.get_x() + tile15.get_width()), 12);
    EXPECT_EQ(tile15.get_x(), column.get_x());
    // page_ belongs to the fixture and goes into a new window on the next pass. A widget can have
    // only one parent, so it has to leave this window first.
    window.remove();
  }
  AppLocalizations::setActive(AppLanguage::english);
}

TEST_F(OnboardingPageTest, AUserWithFlowersGetsNoStarterFlower) {
  // The fixture's constructor has created the default garden, so front() and its id exist. That
  // garden holds no flowers until the insert below.
  const auto garden = gardens_.getAllGardens().front();
  Flower existing;
  existing.gardenId = *garden.id;
  existing.title = "Synced from another device";
  gardens_.insertFlower(existing);
  page_.optionButton(15).clicked();
  page_.startButton().clicked();
  const auto all = flowers();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].title, "Synced from another device");
  // Only the flower is skipped: the chosen length and the completion are still stored.
  EXPECT_EQ(stored("work_minutes"), "15");
  EXPECT_TRUE(onboarding_.completed().value());
}

TEST_F(OnboardingPageTest, AFailedStepLeavesThePageUsableAndOnboardingNotDone) {
  // The flower table refuses writes.
  database_.database.db().rawUpdate(
      "CREATE TRIGGER refuse BEFORE INSERT ON flowers BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // The error is left to the program's handler of uncaught errors.
  int uncaught = 0;
  // glibmm passes exceptions that escape a signal handler to this function. The bare throw raises
  // the current one again so that its type can be tested.
  auto handler = Glib::add_exception_handler([&uncaught] {
    try {
      throw;
    } catch (const std::exception&) {
      ++uncaught;
    }
  });
  page_.startButton().clicked();
  // The handler refers to a local variable and is registered globally, so it must be gone before
  // the test returns.
  handler.disconnect();
  EXPECT_EQ(uncaught, 1);
  EXPECT_FALSE(page_.busy());
  EXPECT_TRUE(page_.startButton().get_sensitive());
  // The completion flag must not be set when planting fails, so onboarding is still due and the
  // button can be pressed again.
  EXPECT_FALSE(onboarding_.completed().value());
  EXPECT_EQ(stored("work_minutes"), "25");
}

TEST_F(OnboardingPageTest, TextsFollowTheLanguage) {
  // The page already exists here, so its labels must be updated in place when the language
  // changes.
  AppLocalizations::setActive(AppLanguage::chinese);
  EXPECT_EQ(page_.startButton().get_label(), "开始采蜜");
  EXPECT_EQ(page_.optionButton(15).get_label(), "15 分钟");
  AppLocalizations::setActive(AppLanguage::english);
  EXPECT_EQ(page_.startButton().get_label(), "Start foraging");
  EXPECT_EQ(page_.optionButton(25).get_label(), "25 min");
}

TEST(OnboardingGate, ShowsOnboardingOnlyWhenNotDoneAndNothingToResume) {
  struct Case {
    bool completed;
    bool resumable;
    bool onboarding;
  };
  // Either a finished onboarding or a session to resume is enough to go straight to the shell.
  // Onboarding appears only when both are false.
  for (const auto& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, false}}) {
    TempDir directory;
    TempAppDatabase database(directory.path());
    TimerSettingsStore settings(database.database);
    OnboardingStore onboarding(settings);
    onboarding.completed().set(c.completed);
    std::optional<ActiveFocusSession> session;
    // An empty session is enough, because the expected choice depends on whether there is one, not
    // on its contents.
    if (c.resumable) session = ActiveFocusSession{};
    // Stays nullopt unless the shell is built. For the completed case without a session the
    // expected value is false, which nullopt does not equal, so a shell that was never built also
    // fails the check.
    std::optional<bool> shellGotSession;
    OnboardingGate gate(
        session, onboarding, [] { return std::make_unique<Gtk::Label>("onboarding"); },
        [&](const std::optional<ActiveFocusSession>& given) {
          shellGotSession = given.has_value();
          return std::make_unique<Gtk::Label>("shell");
        });
    EXPECT_EQ(gate.showsOnboarding(), c.onboarding);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(gate.content())->get_text(), c.onboarding ? "onboarding" : "shell");
    if (!c.onboarding) {
      EXPECT_EQ(shellGotSession, c.resumable);
    }
  }
}

TEST(OnboardingGate, SwitchesToTheShellOnceOnboardingIsDone) {
  TempDir directory;
  TempAppDatabase database(directory.path());
  TimerSettingsStore settings(database.database);
  OnboardingStore onboarding(settings);
  int shells = 0;
  OnboardingGate gate(
      std::nullopt, onboarding, [] { return std::make_unique<Gtk::Label>("onboarding"); },
      [&](const std::optional<ActiveFocusSession>&) {
        ++shells;
        return std::make_unique<Gtk::Label>("shell");
      });
  // The gate must not replace the page at once, because the call comes from the page's own click
  // handler. The switch happens when the main loop next runs, which runUntil provides.
  onboarding.markCompleted();
  EXPECT_TRUE(gate.showsOnboarding()) << "the page finishes its handler first";
  EXPECT_TRUE(testing::runUntil([&] { return !gate.showsOnboarding(); }));
  EXPECT_EQ(shells, 1);
  // One child means that the onboarding widget was taken out, not just covered by the shell.
  EXPECT_EQ(gate.get_children().size(), 1u);
}

}  // namespace
}  // namespace melliwax
