#include "utils/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_dir.h"
#include "utils/app_config.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(ApplicationSupportDirectory, FollowsXdgDataHomeThenHome) {
  TempDir temp;
  struct Case {
    std::optional<std::string> xdgDataHome;
    fs::path expected;
  } cases[] = {
      {(temp / "data").string(), temp / "data" / "com.quintarc.melliwax"},
      {std::string(), temp / "home" / ".local" / "share" / "com.quintarc.melliwax"},
      {std::nullopt, temp / "home" / ".local" / "share" / "com.quintarc.melliwax"},
  };
  ScopedEnv home("HOME", (temp / "home").string());
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(applicationSupportDirectory(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST(ApplicationSupportDirectory, PrefersAnExistingDirectoryNamedAfterTheExecutable) {
  TempDir temp;
  ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
  const fs::path byExecutable = temp / executablePath().stem();
  fs::create_directories(byExecutable);
  EXPECT_EQ(applicationSupportDirectory(), byExecutable);

  // Once the application-id directory exists, it wins.
  fs::create_directories(temp / "com.quintarc.melliwax");
  EXPECT_EQ(applicationSupportDirectory(), temp / "com.quintarc.melliwax");
}

TEST(ApplicationSupportDirectory, FailsWhenItCannotBeCreated) {
  TempDir temp;
  std::ofstream(temp / "file") << "x";
  ScopedEnv xdg("XDG_DATA_HOME", (temp / "file").string());
  EXPECT_THROW(applicationSupportDirectory(), fs::filesystem_error);
}

unsigned modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The directory holds the database, whose key is the same in every installation of a build,
// and the log: no other local user may look inside.
TEST(ApplicationSupportDirectory, IsForItsOwnerOnly) {
  const mode_t previousMask = ::umask(022);
  TempDir temp;
  ScopedEnv xdg("XDG_DATA_HOME", (temp / "data").string());
  const fs::path directory = temp / "data" / "com.quintarc.melliwax";
  struct Case {
    const char* what;
    std::optional<unsigned> before;
    unsigned after;
  } cases[] = {
      {"made new", std::nullopt, 0700},
      {"an older build's, open to all", 0755, 0700},
      {"made read-only by its owner, which stays so", 0555, 0500},
  };
  for (const auto& c : cases) {
    fs::remove_all(directory);
    if (c.before) {
      fs::create_directories(directory);
      fs::permissions(directory, fs::perms(*c.before));
    }
    EXPECT_EQ(applicationSupportDirectory(), directory) << c.what;
    EXPECT_EQ(modeOf(directory), c.after) << c.what;
    fs::permissions(directory, fs::perms::owner_all);
  }
  // Only the directory itself: the data home above it is the desktop's.
  EXPECT_EQ(modeOf(temp / "data"), 0755u);
  ::umask(previousMask);
}

TEST(ApplicationSupportDirectory, ResolvingCreatesNothing) {
  TempDir temp;
  ScopedEnv xdg("XDG_DATA_HOME", (temp / "data").string());
  EXPECT_EQ(resolveApplicationSupportDirectory(), temp / "data" / "com.quintarc.melliwax");
  EXPECT_FALSE(fs::exists(temp / "data"));
}

TEST(AppConfig, UrlsCanBeOverriddenAndAnEmptyBackendMeansNone) {
  {
    ScopedEnv url("MELLIWAX_BACKEND_URL", "http://127.0.0.1:54321");
    ScopedEnv sync("MELLIWAX_SYNC_URL", "http://127.0.0.1:8080");
    EXPECT_EQ(AppConfig::backendUrl(), "http://127.0.0.1:54321");
    EXPECT_EQ(AppConfig::syncUrl(), "http://127.0.0.1:8080");
    EXPECT_TRUE(AppConfig::hasBackend());
  }
  ScopedEnv url("MELLIWAX_BACKEND_URL", "");
  EXPECT_FALSE(AppConfig::hasBackend());
  EXPECT_EQ(std::string(AppConfig::databasePassphrase()).size(), 85u);
}

}  // namespace
}  // namespace melliwax
