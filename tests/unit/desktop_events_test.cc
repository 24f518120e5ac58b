/*
 * Sends window, tray and language events to DesktopEvents and checks which window calls, menu
 * languages and quits come out. The handlers are connected for as long as the DesktopEvents object
 * lives, so each test sets up the fakes first, constructs it, and then triggers events. The fake
 * window records its calls in order, and tests clear that list between steps.
 */
#include "desktop_events.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "temp_database.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

using testing::FakeTray;
using testing::FakeWindowManager;
using testing::TempAppDatabase;
using testing::TempDir;

class DesktopEventsTest : public ::testing::Test {
 protected:
  // The callbacks read the fixture's members when they are called. A null tray stands for a
  // missing plug-in, so withTray_ is set before DesktopEvents is constructed.
  DesktopEvents::Services services() {
    return {locales_,
            windowService_,
            [this] { return &window_; },
            [this]() -> plugins::Tray* { return withTray_ ? &tray_ : nullptr; },
            [this](LocaleStore::Choice language) { trayLanguages_.push_back(language); },
            [this] { ++quits_; }};
  }

  // Declaration order matters from here on: each store uses the member above it, and destruction
  // in reverse closes the database before its directory goes.
  TempDir directory_;
  TempAppDatabase database_{directory_.path()};
  TimerSettingsStore settings_{database_.database};
  LocaleStore locales_{settings_};
  FakeWindowManager window_;
  FakeTray tray_;
  bool withTray_ = true;
  WindowService windowService_{[this]() -> plugins::WindowManager& { return window_; }};
  std::vector<LocaleStore::Choice> trayLanguages_;
  int quits_ = 0;
};

TEST_F(DesktopEventsTest, CloseHidesTheWindowToTheTrayAndInFullScreenLeavesItFirst) {
  tray_.setIcon("tray_icon.png");
  DesktopEvents events(services());
  window_.requestClose();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"hide"});
  EXPECT_FALSE(window_.visible);

  window_.calls.clear();
  window_.visible = true;
  window_.fullScreen = true;
  // Closing in full screen takes two steps: the first call asks to leave full screen, and the hide
  // waits until the window reports that it has left.
  window_.requestClose();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"setFullScreen(false)"});
  EXPECT_TRUE(events.hideAfterLeavingFullScreen());
  window_.leaveFullScreen();
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"setFullScreen(false)", "hide"}));
  EXPECT_FALSE(events.hideAfterLeavingFullScreen());

  // Leaving full screen without a close request keeps the window.
  window_.calls.clear();
  window_.visible = true;
  // The earlier request was used up, so no leftover hide may fire here.
  window_.leaveFullScreen();
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_EQ(quits_, 0);
}

// A window hidden without a tray host to bring it back would be lost until the program is
// killed: it is minimised instead, and stays in the dock or task bar.
TEST_F(DesktopEventsTest, WithoutATrayHostCloseMinimisesTheWindowInsteadOfHidingIt) {
  struct Case {
    const char* name;
    bool plugin;
    FakeTray::Failure failure;
  };
  for (const Case& c : {Case{"no tray plug-in", false, FakeTray::Failure::none},
                        Case{"no tray host on the bus", true, FakeTray::Failure::noHost}}) {
    SCOPED_TRACE(c.name);
    // Both cases share the fixture; a fresh window drops the calls and the full-screen flag of the
    // previous one.
    window_ = FakeWindowManager();
    withTray_ = c.plugin;
    tray_.failure = c.failure;
    // With no host, setting the icon throws, and that failure is what marks the tray as unusable.
    if (c.failure == FakeTray::Failure::noHost) {
      EXPECT_THROW(tray_.setIcon("tray_icon.png"), plugins::TrayUnavailable);
    }
    DesktopEvents events(services());
    window_.requestClose();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"minimize"});
    EXPECT_TRUE(window_.visible);

    window_.calls.clear();
    window_.fullScreen = true;
    window_.requestClose();
    window_.leaveFullScreen();
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"setFullScreen(false)", "minimize"}));
  }
}

TEST_F(DesktopEventsTest, TrayClicksShowTheWindowAndQuitQuits) {
  DesktopEvents events(services());
  window_.visible = false;
  window_.minimized = true;
  // A minimised window is restored before it is shown and focused. The click below finds it hidden
  // but no longer minimised, so no restore is expected.
  tray_.choose("show");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"restore", "show", "focus"}));
  window_.calls.clear();
  window_.visible = false;
  tray_.leftClick();
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"show", "focus"}));
  window_.calls.clear();
  // This entry is not handled here: it must neither move the window nor quit.
  tray_.choose("settings");
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_EQ(quits_, 0);
  tray_.choose("quit");
  EXPECT_EQ(quits_, 1);
}

TEST_F(DesktopEventsTest, ALanguageChoiceRelabelsTheTrayMenuAndNothingIsHeardOnceGone) {
  {
    DesktopEvents events(services());
    locales_.setLocale(AppLanguage::chinese);
    locales_.setLocale(std::nullopt);
    EXPECT_EQ(trayLanguages_, (std::vector<LocaleStore::Choice>{AppLanguage::chinese, std::nullopt}));
  }
  // The three sources fire after the inner scope has destroyed the handlers. A connection left
  // behind would add a language, a window call or a quit.
  locales_.setLocale(AppLanguage::english);
  window_.requestClose();
  tray_.choose("quit");
  EXPECT_EQ(trayLanguages_.size(), 2u);
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_EQ(quits_, 0);
}

}  // namespace
}  // namespace melliwax
