#include "utils/app_paths.h"

#include <gtest/gtest.h>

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
