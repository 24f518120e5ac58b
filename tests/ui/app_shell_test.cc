/*
 * Runs the application shell on real GTK widgets and checks when its pages are built, measured,
 * kept and rebuilt. The fixture hands the shell callbacks that record into fixture members: a
 * counter goes up with page builds, and lists take the reminder languages and resumed sessions.
 * Building the remaining pages and resuming a session wait for the first frame, so tests show the
 * shell in a window and then run the main loop until the expected value appears. The user store
 * and the active language are shared by the whole program, so a change made to either is undone
 * before the next test.
 */
#include "app_shell.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <sstream>

#include "fake_clock.h"
#include "fake_platform.h"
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

// Each test makes its shell as a local, so the shell is gone before the fixture members its
// callbacks write to.
class AppShellTest : public ::testing::Test {
 protected:
  // The members, the temporary database among them, are constructed before this body runs. The
  // user must be loaded before a shell exists, because page names contain the user id.
  AppShellTest() {
    UserStore::instance().load();
    analytics_.init();
  }

  // The callbacks capture the fixture by pointer, so a shell using them must not outlive it. Each
  // call gives a new set, but all sets record into the same members.
  AppShell::Services services() {
    return {
        UserStore::instance(), analytics_,
        [this](AppLanguage language) { reminderLanguages_.push_back(language); },
        [this](int index) {
          // Counts builds over the whole test, not living pages: rebuilding four pages takes it
          // from 4 to 8.
          ++pagesBuilt_;
          // A page holds what it shows, as the real ones do; nothing in it is shown yet.
          auto page = std::make_unique<Gtk::Box>();
          // Whether this label is drawable later tells if the shell showed the contents of a page
          // as well as its box.
          page->pack_start(*Gtk::make_managed<Gtk::Label>("page " + std::to_string(index)));
          return page;
        },
        [this](Gtk::Widget&, const ActiveFocusSession& session) { resumed_.push_back(session.workMinutes); }};
  }

  // While uploader_ is null the count is zero, so it can be asked at any moment.
  std::size_t uploadedEvents() const { return uploader_ ? uploader_->rows().size() : 0; }

  // Works only for a page made by services(), a box whose first child is a label. page(index) is
  // null until the page is built, so the caller must wait for that.
  static Gtk::Label& pageLabel(AppShell& shell, int index) {
    return *dynamic_cast<Gtk::Label*>(
        dynamic_cast<Gtk::Box*>(shell.layout().page(index))->get_children().front());
  }

  // Declared before the database, which takes its path, and therefore destroyed after it.
  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  FakeClock clock_;
  std::ostringstream console_;
  // Must stand before analytics_, whose initializer passes it to recordingSink. Declared later,
  // its null would be written after that call.
  RecordingUploader* uploader_ = nullptr;
  AnalyticsService analytics_{testing::recordingSink(uploader_, clock_), console_};
  std::vector<AppLanguage> reminderLanguages_;
  std::vector<std::int64_t> resumed_;
  int pagesBuilt_ = 0;
  // Last, so the interface is English again before the rest is taken down.
  testing::ScopedLanguage language_{AppLanguage::english};
};

TEST_F(AppShellTest, SidebarSelectsAmongFourLivePagesKeyedByTheUser) {
  AppShell shell(std::nullopt, services());
  const std::string user = UserStore::instance().userId();
  // With an empty id the name checks below would compare bare prefixes and prove nothing about the
  // user.
  ASSERT_FALSE(user.empty());
  // Until the first frame only the shown page is built; one chosen before it is built at once.
  EXPECT_EQ(pagesBuilt_, 1);
  EXPECT_EQ(shell.layout().visiblePage(), shell.layout().page(0));
  EXPECT_EQ(shell.layout().page(1), nullptr);
  shell.layout().item(2).clicked();
  ASSERT_NE(shell.layout().page(2), nullptr);
  EXPECT_EQ(shell.layout().visiblePage(), shell.layout().page(2));
  // Page 0 from the start and page 2 from the click; pages 1 and 3 are still missing.
  EXPECT_EQ(pagesBuilt_, 2);
  shell.layout().item(0).clicked();
  EXPECT_EQ(pagesBuilt_, 2) << "a page is built once";

  // The others right after the first frame.
  Gtk::Window window;
  testing::showInWindow(window, shell, 1000, 700);
  // The two missing pages are built from the main loop, taking the count from 2 to 4.
  EXPECT_TRUE(testing::runUntil([&] { return pagesBuilt_ == 4; }));
  const std::vector<std::string> labels = {"Timer", "Garden", "Storage", "Profile"};
  const std::vector<std::string> keys = {"timer-", "garden-", "storage-", "profile-"};
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(shell.layout().item(index).get_accessible()->get_name(), labels[index]);
    // For a user "u1", page 0 must be named "timer-u1".
    EXPECT_EQ(shell.layout().page(index)->get_name(), keys[index] + user);
  }
  EXPECT_EQ(shell.layout().visiblePage(), shell.layout().page(0));
  EXPECT_TRUE(shell.layout().item(0).get_style_context()->has_class("selected"));

  // The address is kept because a rebuilt page would have the same name; only identity shows that
  // the page survived.
  Gtk::Widget* storage = shell.layout().page(2);
  shell.layout().item(2).clicked();
  shell.layout().item(1).clicked();
  shell.layout().item(2).clicked();
  EXPECT_EQ(shell.selectedIndex(), 2);
  EXPECT_EQ(shell.layout().visiblePage(), storage) << "switching keeps the pages alive";
  EXPECT_TRUE(shell.layout().item(2).get_style_context()->has_class("selected"));
  EXPECT_FALSE(shell.layout().item(0).get_style_context()->has_class("selected"));
  EXPECT_EQ(pagesBuilt_, 4);
}

TEST_F(AppShellTest, TheShownPageAloneIsMeasuredUntilTheFirstFrameThenTheLargestPageSetsTheMinimum) {
  // Only buildPage is replaced, so pagesBuilt_ stays at 0 in this test and the wait below watches
  // the width instead.
  AppShell::Services sized = services();
  // Page 2 needs the most room, as the storage page does.
  sized.buildPage = [](int index) -> std::unique_ptr<Gtk::Widget> {
    auto page = std::make_unique<Gtk::Box>();
    page->set_size_request(index == 2 ? 700 : 300, index == 2 ? 500 : 200);
    return page;
  };
  AppShell shell(std::nullopt, std::move(sized));
  // GTK reports a minimum and a natural size together; the natural one is overwritten and ignored.
  const auto minimum = [&shell] {
    int width = 0, natural = 0, height = 0;
    shell.layout().get_preferred_width(width, natural);
    shell.layout().get_preferred_height(height, natural);
    return std::pair{width, height};
  };
  // Page 0 asks for 300. The 700 of page 2 must not count yet, since that page does not exist
  // before the first frame.
  EXPECT_EQ(minimum().first, AppNavigationShell::kSidebarWidth + 300);

  Gtk::Window window;
  testing::showInWindow(window, shell, 1000, 700);
  EXPECT_TRUE(testing::runUntil([&] { return minimum().first == AppNavigationShell::kSidebarWidth + 700; }));
  // A lower bound only, because the sidebar beside the page may need more height than 500.
  EXPECT_GE(minimum().second, 500);
  // Showing a smaller page keeps the room of the largest, so the window does not change size.
  shell.layout().item(0).clicked();
  testing::pump();
  EXPECT_EQ(minimum().first, AppNavigationShell::kSidebarWidth + 700);
}

TEST_F(AppShellTest, TabReachesEveryDestination) {
  AppShell shell(std::nullopt, services());
  Gtk::Window window;
  testing::showInWindow(window, shell, 1000, 700);
  const auto focusable = testing::focusableWidgets(shell);
  for (int index = 0; index < 4; ++index) {
    // Compares addresses, so the sidebar item itself must take the focus, not a child inside it.
    EXPECT_NE(std::find(focusable.begin(), focusable.end(), &shell.layout().item(index)), focusable.end());
  }
  EXPECT_EQ(testing::missedByTab(window, shell), "");
}

TEST_F(AppShellTest, AChangeOfUserRebuildsThePagesAndKeepsTheSelection) {
  AppShell shell(std::nullopt, services());
  Gtk::Window window;
  testing::showInWindow(window, shell, 1000, 700);
  shell.layout().item(3).clicked();
  auto& userIds = UserStore::instance().userIdChanges();
  // Kept so that the shared store can be given its first user back at the end.
  const std::string device = userIds.value();
  userIds.set("account-42");
  // Four pages for the first user and four for the second make 8.
  EXPECT_TRUE(testing::runUntil([&] { return pagesBuilt_ == 8; }));
  EXPECT_EQ(shell.layout().page(0)->get_name(), "timer-account-42");
  EXPECT_EQ(shell.layout().page(3)->get_name(), "profile-account-42");
  EXPECT_EQ(shell.selectedIndex(), 3);
  EXPECT_EQ(shell.layout().visiblePage(), shell.layout().page(3));
  EXPECT_TRUE(pageLabel(shell, 3).get_is_drawable()) << "the new page shows what it holds";
  userIds.set(device);
  // Waiting for 12 lets the last rebuild finish while the shell still exists.
  EXPECT_TRUE(testing::runUntil([&] { return pagesBuilt_ == 12; }));
}

TEST_F(AppShellTest, LanguageChangesRelabelTheSidebarAndTheReminder) {
  AppShell shell(std::nullopt, services());
  EXPECT_EQ(reminderLanguages_, std::vector<AppLanguage>{AppLanguage::english}) << "first build";

  AppLocalizations::setActive(AppLanguage::chinese);
  // Checked without running the main loop, so the reminder and the labels must follow within
  // setActive itself.
  EXPECT_EQ(reminderLanguages_, (std::vector<AppLanguage>{AppLanguage::english, AppLanguage::chinese}));
  EXPECT_EQ(shell.layout().item(0).get_accessible()->get_name(), "计时");
  EXPECT_EQ(shell.layout().item(3).get_accessible()->get_name(), "我的");
  // Gives a wrongly queued rebuild the chance to run before the count is read. The shell is in no
  // window, so page 0 remains the only one.
  testing::pump();
  EXPECT_EQ(pagesBuilt_, 1) << "the pages keep their state and relabel themselves";

  // An unchanged language schedules nothing new.
  AppLocalizations::setActive(AppLanguage::chinese);
  EXPECT_EQ(reminderLanguages_.size(), 2u);
}

TEST_F(AppShellTest, HidingTheWindowFlushesUsageEvents) {
  Gtk::Window window;
  AppShell shell(std::nullopt, services());
  testing::showInWindow(window, shell, 1000, 700);
  analytics_.logDailyGoalSet(5);
  // An upload started too early would get its chance here.
  testing::pump();
  EXPECT_EQ(uploadedEvents(), 0u) << "nothing is sent while the window is shown";
  window.hide();
  EXPECT_TRUE(testing::runUntil([&] { return uploadedEvents() == 1; }));
}

TEST_F(AppShellTest, AResumableSessionIsResumedOnceAfterTheFirstFrame) {
  // The second round, without a session, shows that the first frame alone resumes nothing.
  for (const bool withSession : {true, false}) {
    resumed_.clear();
    std::optional<ActiveFocusSession> session;
    if (withSession) {
      session = ActiveFocusSession{};
      session->workMinutes = 40;
    }
    Gtk::Window window;
    AppShell shell(session, services());
    // The main loop runs but no window is shown, so no frame is drawn.
    testing::pump();
    EXPECT_TRUE(resumed_.empty()) << "nothing before the first frame";
    testing::showInWindow(window, shell, 1000, 700);
    testing::pump(200);
    // Asks for one more frame; a shell that resumed on every frame would record 40 twice.
    shell.queue_draw();
    testing::pump(200);
    EXPECT_EQ(resumed_, withSession ? std::vector<std::int64_t>{40} : std::vector<std::int64_t>{});
  }
}

}  // namespace
}  // namespace melliwax
