/*
 * Throws from an idle callback inside a running GLib main loop and checks that the error reaches
 * the log file and the loop goes on.
 */
#include "utils/uncaught_errors.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_clock.h"
#include "temp_dir.h"
#include "utils/app_file_log.h"

namespace melliwax {
namespace {

TEST(UncaughtErrors, AreLoggedAndTheMainLoopKeepsRunning) {
  testing::TempDir temp;
  testing::FakeClock clock;
  initAppFileLog(appFileLogger(), temp / "logs", clock, clock);
  installUncaughtErrorHandler();

  auto loop = Glib::MainLoop::create();
  bool ranAfter = false;
  Glib::signal_idle().connect_once([] { throw std::runtime_error("nobody caught this"); });
  // Idle callbacks of equal priority run in the order they were added, so this one follows the
  // throw; it also ends the loop.
  Glib::signal_idle().connect_once([&] {
    ranAfter = true;
    loop->quit();
  });
  loop->run();

  EXPECT_TRUE(ranAfter);
  EXPECT_NE(testing::readFile(temp / "logs" / "latest.log")
                .find("[ERROR] Unhandled exception\n  error: nobody caught this"),
            std::string::npos);
}

}  // namespace
}  // namespace melliwax
