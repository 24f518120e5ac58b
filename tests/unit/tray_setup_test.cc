/*
 * Exercises tray set-up, the quit sequence and bringing the window to the front, using fake
 * plug-ins that record what was asked of them. The tray tests run initTray against a registry
 * holding the fakes, then inspect the menu, icon, tooltip and log. The quit test holds back the
 * answer to the analytics upload, so the state before and after it can be compared. The order of
 * steps is part of what is checked: upload, tray removal, window destruction, then exit.
 */
#include "tray_setup.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fake_clock.h"
#include "fake_platform.h"
#include "recording_log.h"
#include "recording_uploader.h"
#include "services/window_service.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

using testing::FakeClock;
using testing::FakeTray;
using testing::FakeWindowManager;
using testing::RecordingLogger;
using testing::RecordingUploader;

// Registry filled with a fake window manager and a fake tray. The registry owns both; window and
// tray are plain pointers for looking inside them, and are usable only as long as the registry
// keeps the objects.
struct Platform {
  Platform() {
    auto windowOwned = std::make_unique<FakeWindowManager>();
    auto trayOwned = std::make_unique<FakeTray>();
    // The raw pointers must be taken before the moves below, because a moved-from unique_ptr is
    // null.
    window = windowOwned.get();
    tray = trayOwned.get();
    registry.setWindowManager(std::move(windowOwned));
    registry.setTray(std::move(trayOwned));
  }

  plugins::PluginRegistry registry;
  FakeWindowManager* window;
  FakeTray* tray;
};

// Flattens a menu to strings so one comparison covers order, keys and labels: an item becomes
// "quit:Quit" and a separator becomes "---".
std::vector<std::string> labels(const std::vector<plugins::TrayMenuItem>& menu) {
  std::vector<std::string> texts;
  for (const auto& item : menu) texts.push_back(item.separator ? "---" : item.key + ":" + item.label);
  return texts;
}

TEST(TraySetup, SetsIconTooltipAndTheMenuInTheStoredLanguage) {
  struct Case {
    LocaleStore::Choice language;
    std::vector<std::string> menu;
  };
  const std::vector<Case> cases = {
      {AppLanguage::english, {"show:Show Window", "---", "quit:Quit"}},
      {AppLanguage::chinese, {"show:显示主界面", "---", "quit:退出"}},
      // Following the system language gives English even on a Chinese desktop.
      {std::nullopt, {"show:Show Window", "---", "quit:Quit"}},
  };
  // Puts a Chinese language setting in the environment, so the std::nullopt case would show
  // Chinese labels if the set-up consulted it.
  testing::ScopedEnv language("LANGUAGE", "zh_CN");
  for (const auto& c : cases) {
    Platform platform;
    RecordingLogger log;
    initTray(c.language, platform.registry, log.logger);
    EXPECT_EQ(labels(platform.tray->menu), c.menu);
    EXPECT_EQ(platform.tray->toolTip, "melliwax");
    EXPECT_TRUE(platform.tray->icon.ends_with("assets/icons/tray_icon.png")) << platform.tray->icon;
    EXPECT_TRUE(log.entries->empty());
  }
}

TEST(TraySetup, SettingUpAgainRelabelsTheMenu) {
  Platform platform;
  RecordingLogger log;
  initTray(AppLanguage::chinese, platform.registry, log.logger);
  // The second call has to replace the Chinese entries. Had it appended to them, the menu would
  // hold six items instead of three.
  initTray(std::nullopt, platform.registry, log.logger);
  EXPECT_EQ(labels(platform.tray->menu), (std::vector<std::string>{"show:Show Window", "---", "quit:Quit"}));
}

TEST(TraySetup, WithoutATrayTheWarningIsLoggedAndStartUpGoesOn) {
  // Two ways to have no tray: the plug-in is registered but finds no host, or no plug-in is
  // registered. Both must end in exactly one warning, differing only in the reason at its end.
  for (const bool pluginMissing : {false, true}) {
    Platform platform;
    if (pluginMissing) {
      platform.registry.clear();
    } else {
      platform.tray->failure = FakeTray::Failure::noHost;
    }
    RecordingLogger log;
    EXPECT_NO_THROW(initTray(AppLanguage::english, platform.registry, log.logger));
    ASSERT_EQ(log.entries->size(), 1u);
    EXPECT_EQ(log.entries->at(0).level, LogLevel::warning);
    const std::string expected = std::string("系统托盘不可用，已跳过初始化：") +
                                 (pluginMissing ? "no system tray plug-in is registered"
                                                : "no StatusNotifierWatcher on the session bus");
    // Only the end of the line is compared, since the logger writes something ahead of the level.
    EXPECT_TRUE(log.entries->at(0).text.ends_with(" [WARNING] " + expected)) << log.entries->at(0).text;
  }
}

TEST(TraySetup, ATrayWithoutTooltipsStillGetsItsMenuAndOtherErrorsReachTheCaller) {
  Platform platform;
  RecordingLogger log;
  // A missing tooltip feature is tolerated silently: the three menu entries are still set and
  // nothing is logged. A broken icon, by contrast, is thrown to the caller, also without a log
  // entry.
  platform.tray->failure = FakeTray::Failure::tooltipUnsupported;
  initTray(AppLanguage::english, platform.registry, log.logger);
  EXPECT_EQ(platform.tray->menu.size(), 3u);
  EXPECT_TRUE(log.entries->empty());

  platform.tray->failure = FakeTray::Failure::brokenIcon;
  EXPECT_THROW(initTray(AppLanguage::english, platform.registry, log.logger), std::runtime_error);
  EXPECT_TRUE(log.entries->empty());
}

TEST(QuitApp, UploadsBufferedEventsThenRemovesTrayThenDestroysTheWindowAndExitsWithZero) {
  Platform platform;
  FakeClock clock;
  std::ostringstream console;
  RecordingUploader* uploader = nullptr;
  AnalyticsService analytics(testing::recordingSink(uploader, clock), console);
  analytics.init();
  analytics.logOnboardingComplete(15);
  analytics.logDailyGoalSet(4);
  ASSERT_NE(uploader, nullptr);
  // Keeps the upload unanswered, so quitApp returns with the shutdown still pending and the checks
  // below can see that neither tray nor window was touched.
  uploader->holdAnswers = true;

  std::optional<int> status;
  quitApp(analytics, platform.registry, [&](int code) { status = code; });
  ASSERT_EQ(uploader->batches.size(), 1u);
  EXPECT_EQ(uploader->batches[0].size(), 2u);
  EXPECT_FALSE(platform.tray->destroyed) << "the tray stays until the upload is over";
  EXPECT_TRUE(platform.window->calls.empty());
  ASSERT_EQ(uploader->heldAnswers.size(), 1u);

  // A null exception pointer reports success. The rest of the shutdown runs inside this call, so
  // its effects can be checked right after it.
  uploader->heldAnswers[0](nullptr);
  EXPECT_TRUE(platform.tray->destroyed);
  // Close prevention is lifted before the window is destroyed; the comparison fixes that order.
  EXPECT_EQ(platform.window->calls, (std::vector<std::string>{"setPreventClose(false)", "destroy"}));
  EXPECT_EQ(status, 0);
}

TEST(WindowService, ShowAndActivateRestoresAMinimisedWindowFirst) {
  for (const bool minimized : {true, false}) {
    FakeWindowManager window;
    window.visible = false;
    window.minimized = minimized;
    WindowService service([&window]() -> plugins::WindowManager& { return window; });
    service.showAndActivate();
    // Restore is expected only for a minimised window, and focus comes last in both cases.
    const std::vector<std::string> expected = minimized ? std::vector<std::string>{"restore", "show", "focus"}
                                                        : std::vector<std::string>{"show", "focus"};
    EXPECT_EQ(window.calls, expected);
    EXPECT_TRUE(window.visible);
  }
}

}  // namespace
}  // namespace melliwax
