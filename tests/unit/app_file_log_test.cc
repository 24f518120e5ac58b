#include "utils/app_file_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fake_clock.h"
#include "temp_dir.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeClock;
using testing::readFile;
using testing::ScopedEnv;
using testing::TempDir;

class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* zone) : env_("TZ", zone) { tzset(); }
  ~LocalTimeZone() { tzset(); }

 private:
  ScopedEnv env_;
};

TEST(LogRecordFormat, MatchesTheRecordLayout) {
  LocalTimeZone berlin("Europe/Berlin");
  const auto time = FakeClock::defaultStart();  // 20:05:09.042137 UTC = 21:05:09 in Berlin
  struct Case {
    LogRecord record;
    std::string expected;
  } cases[] = {
      {{LogLevel::error, time, "Sync failed", "timeout", std::nullopt},
       "2025-03-08T21:05:09.042137 [ERROR] Sync failed\n  error: timeout"},
      {{LogLevel::warning, time, "Tray missing", std::nullopt, std::nullopt},
       "2025-03-08T21:05:09.042137 [WARNING] Tray missing"},
      {{LogLevel::info, time, "Started", std::nullopt, std::nullopt},
       "2025-03-08T21:05:09.042137 [INFO] Started"},
      {{LogLevel::fatal, time, "Crash", "bad", "#0 main"},
       "2025-03-08T21:05:09.042137 [FATAL] Crash\n  error: bad\n#0 main"},
      {{LogLevel::debug, time, "x", std::nullopt, "#0 f"}, "2025-03-08T21:05:09.042137 [DEBUG] x\n#0 f"},
      {{LogLevel::trace, time, "y", std::nullopt, std::nullopt}, "2025-03-08T21:05:09.042137 [TRACE] y"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLogRecord(c.record), c.expected);
}

TEST(LogRecordFormat, RotatedNamesUseLocalTimeWithPaddedParts) {
  LocalTimeZone berlin("Europe/Berlin");
  EXPECT_EQ(rotatedLogName(FakeClock::defaultStart()), "2025-03-08-21-05-09-042.log");
  EXPECT_EQ(rotatedLogName(FakeClock::defaultStart() + 23h + 1ms), "2025-03-09-20-05-09-043.log");
}

class FileLogTest : public ::testing::Test {
 protected:
  void SetUp() override { initAppFileLog(logger, directory(), clock, clock); }

  fs::path directory() const { return temp / "logs"; }
  std::string latest() const { return readFile(directory() / "latest.log"); }
  std::set<std::string> rotatedFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory())) {
      if (entry.path().filename() != "latest.log") names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempDir temp;
  FakeClock clock;
  AppFileLogger logger{clock};
};

TEST_F(FileLogTest, WarningsAreWrittenAtOnceOtherLevelsWithinTwoSeconds) {
  logger.info("quiet record");
  logger.warning("loud record", "tray missing");
  // The warning flushes what was buffered before it, in order.
  EXPECT_NE(latest().find("[INFO] quiet record\n"), std::string::npos);
  EXPECT_NE(latest().find("[WARNING] loud record\n  error: tray missing\n"), std::string::npos);

  logger.info("later record");
  clock.advance(1999ms);
  EXPECT_EQ(latest().find("later record"), std::string::npos);
  clock.advance(1ms);
  EXPECT_NE(latest().find("[INFO] later record\n"), std::string::npos);
}

TEST_F(FileLogTest, AFullBufferIsWrittenWithTheNextRecord) {
  for (int i = 0; i < 2000; ++i) logger.info("record " + std::to_string(i));
  EXPECT_TRUE(latest().empty());
  logger.info("one more");
  const std::string text = latest();
  EXPECT_NE(text.find("record 0\n"), std::string::npos);
  EXPECT_NE(text.find("one more\n"), std::string::npos);
}

TEST_F(FileLogTest, LargeLogIsRotatedAtTheNextCheckKeepingFiveRotatedFiles) {
  const std::string line(1024, 'x');
  std::set<std::string> expectedNames;
  for (int rotation = 1; rotation <= 7; ++rotation) {
    for (int i = 0; i < 520; ++i) logger.warning(line);  // a little over 512 KiB
    clock.advance(60s);
    expectedNames.insert(rotatedLogName(clock.now()));
    EXPECT_LT(fs::file_size(directory() / "latest.log"), 1024u) << "rotation " << rotation;
  }
  // The two oldest went; the names are the local times of the checks that rotated.
  expectedNames.erase(expectedNames.begin());
  expectedNames.erase(expectedNames.begin());
  EXPECT_EQ(rotatedFiles(), expectedNames);
  logger.warning("after rotation");
  EXPECT_NE(latest().find("after rotation"), std::string::npos);
}

TEST_F(FileLogTest, SmallLogIsNotRotated) {
  logger.warning("small");
  clock.advance(120s);
  EXPECT_TRUE(rotatedFiles().empty());
  EXPECT_NE(latest().find("small"), std::string::npos);
}

TEST(FileLogSetUp, LogAppendsToAnExistingFile) {
  TempDir temp;
  fs::create_directories(temp / "logs");
  std::ofstream(temp / "logs" / "latest.log") << "earlier run\n";
  FakeClock clock;
  AppFileLogger logger(clock);
  initAppFileLog(logger, temp / "logs", clock, clock);
  logger.error("now");
  EXPECT_EQ(readFile(temp / "logs" / "latest.log").rfind("earlier run\n", 0), 0u);
}

TEST(FileLogSetUp, UnwritableDirectoryKeepsConsoleLogging) {
  TempDir temp;
  std::ofstream(temp / "not-a-directory") << "x";
  FakeClock clock;
  AppFileLogger logger(clock);

  ::testing::internal::CaptureStdout();
  initAppFileLog(logger, temp / "not-a-directory" / "logs", clock, clock);
  logger.warning("still heard");
  clock.advance(10s);
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(out.rfind("初始化日志文件失败：", 0), 0u) << out;
  EXPECT_NE(out.find("[WARNING] still heard"), std::string::npos) << out;
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

unsigned modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The log names the user's files and what went wrong with them.
TEST(FileLogSetUp, TheLogIsForItsOwnerOnlyAndAnOlderBuildsLogIsTightened) {
  const mode_t previousMask = ::umask(022);
  TempDir temp;
  fs::create_directories(temp / "old" / "logs");
  std::ofstream(temp / "old" / "logs" / "latest.log") << "earlier run\n";
  fs::permissions(temp / "old" / "logs" / "latest.log", fs::perms(0644));
  for (const fs::path& directory : {temp / "new" / "logs", temp / "old" / "logs"}) {
    FakeClock clock;
    AppFileLogger logger(clock);
    initAppFileLog(logger, directory, clock, clock);
    logger.warning(std::string(600 * 1024, 'x'));
    clock.advance(60s);
    logger.warning("after rotation");
    EXPECT_EQ(modeOf(directory), 0700u) << directory;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
      EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
      ++files;
    }
    EXPECT_EQ(files, 2u) << "latest.log and one rotated file in " << directory;
  }
  ::umask(previousMask);
}

}  // namespace
}  // namespace melliwax
