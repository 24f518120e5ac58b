/*
 * Runs LaunchAtLogin against a temporary HOME and checks the autostart entry it writes there, then
 * checks quoteExecArgument() on its own. setup() supplies the name and executable path first;
 * enable() and disable() can then be repeated freely, and isEnabled() follows them.
 */
#include "services/launch_at_login.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace melliwax {
namespace {

using testing::readFile;

class LaunchAtLoginTest : public ::testing::Test {
 protected:
  testing::TempDir home;
  // Needs home built first, since members are initialised in declaration order.
  testing::ScopedEnv env{"HOME", home.path().string()};
  LaunchAtLogin launch;
};

TEST_F(LaunchAtLoginTest, EnablingWritesTheEntryOnceAndDisablingRemovesIt) {
  launch.setup("melliwax", "/opt/melliwax/bin/melliwax");
  EXPECT_FALSE(launch.isEnabled());
  launch.disable();  // nothing to remove: still fine
  launch.enable();
  launch.enable();
  const auto entry = home / ".config" / "autostart" / "melliwax.desktop";
  EXPECT_EQ(readFile(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=melliwax\n"
            "Comment=melliwax startup script\n"
            "Exec=/opt/melliwax/bin/melliwax\n"
            "StartupNotify=false\n"
            "Terminal=false\n");
  // Counts directory entries, so a second enable() that added another file would show up here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(launch.isEnabled());
  launch.disable();
  EXPECT_FALSE(launch.isEnabled());
}

// A character escaped inside the quotes gets two backslashes in the file, so $ becomes \\$ and a
// single backslash becomes four. A percent sign is doubled instead and does not call for quotes.
TEST(ExecQuoting, ReservedCharactersAreQuotedAndEscaped) {
  struct Case {
    std::string argument;
    std::string expected;
  } cases[] = {
      {"/usr/bin/melliwax", "/usr/bin/melliwax"},
      {"/home/ann/My Apps/melliwax", "\"/home/ann/My Apps/melliwax\""},
      {"/opt/100%/melliwax", "/opt/100%%/melliwax"},
      {"/opt/a$b/melliwax", "\"/opt/a\\\\$b/melliwax\""},
      {"/opt/say \"hi\"/m", "\"/opt/say \\\\\"hi\\\\\"/m\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteExecArgument(c.argument), c.expected) << c.argument;
}

}  // namespace
}  // namespace melliwax
