// The layers of app/ include only downwards: the kit (widgets) knows no page, no service and
// none of the screens at the top of app/ (the root, the onboarding gate, the navigation shell);
// utils know no widget and no GTK; records (models) know neither the database layer nor the
// screens. A forbidden include fails here with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace melliwax {
namespace {

namespace fs = std::filesystem;

struct LayerRule {
  const char* directory;               // below the source root
  std::vector<std::string> forbidden;  // prefixes of the included path, "..." and <...> alike
};

// Headers directly in app/ are the application's top: its entry point and screens.
bool isAppRootHeader(const fs::path& root, const std::string& included) {
  return included.find('/') == std::string::npos && fs::is_regular_file(root / "app" / included);
}

const std::vector<LayerRule>& layerRules() {
  static const std::vector<LayerRule> rules{
      {"app/widgets", {"pages/", "services/"}},
      {"app/utils", {"widgets/", "pages/", "gtkmm", "gtk/"}},
      {"app/models", {"services/", "widgets/", "pages/", "gtkmm", "gtk/"}},
  };
  return rules;
}

struct Scan {
  int files = 0;
  std::vector<std::string> violations;  // "file:line: included path"
};

Scan scanLayers(const fs::path& root, const std::vector<LayerRule>& rules) {
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  Scan scan;
  for (const LayerRule& rule : rules) {
    for (const auto& entry : fs::recursive_directory_iterator(root / rule.directory)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
      ++scan.files;
      std::ifstream file(entry.path());
      std::string line;
      for (int number = 1; std::getline(file, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string included = match[1];
        const bool forbidden =
            isAppRootHeader(root, included) ||
            std::any_of(rule.forbidden.begin(), rule.forbidden.end(),
                        [&included](const std::string& prefix) { return included.starts_with(prefix); });
        if (forbidden) {
          scan.violations.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                    ": " + included);
        }
      }
    }
  }
  return scan;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

TEST(LayeringTest, NoLayerOfTheAppIncludesALayerAboveIt) {
  const fs::path root = MELLIWAX_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "app")) << root;

  const Scan scan = scanLayers(root, layerRules());

  // A wrong root would pass with nothing read.
  EXPECT_GT(scan.files, 50);
  EXPECT_TRUE(scan.violations.empty()) << "forbidden includes:" << listed(scan.violations);
}

TEST(LayeringTest, TheScanFindsEveryFormOfAForbiddenInclude) {
  testing::TempDir root;
  const auto write = [&root](const fs::path& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  write("app/widgets/button.h",
        "#pragma once\n#include \"widgets/icon.h\"\n#include \"pages/timer_page.h\"\n  #  include "
        "<services/x.h>\n");
  write("app/widgets/deep/part.cc", "#include \"utils/clock.h\"\n#include \"services/store.h\"\n");
  write("app/widgets/notes.txt", "#include \"pages/ignored.h\"\n");
  write("app/app_shell.h", "#pragma once\n");
  write("app/widgets/sidebar.cc", "#include \"app_shell.h\"\n#include \"build_config.h\"\n");
  write("app/utils/link.cc",
        "#include <glib.h>\n#include <gtkmm/widget.h>\n#include \"widgets/snackbar.h\"\n");
  write("app/models/garden.h", "#include \"models/db_row.h\"\n#include \"services/app_db.h\"\n");

  const Scan scan = scanLayers(root.path(), layerRules());

  EXPECT_EQ(scan.files, 5);
  std::vector<std::string> violations = scan.violations;
  std::sort(violations.begin(), violations.end());
  EXPECT_EQ(violations, (std::vector<std::string>{
                            "app/models/garden.h:2: services/app_db.h",
                            "app/utils/link.cc:2: gtkmm/widget.h",
                            "app/utils/link.cc:3: widgets/snackbar.h",
                            "app/widgets/button.h:3: pages/timer_page.h",
                            "app/widgets/button.h:4: services/x.h",
                            "app/widgets/deep/part.cc:2: services/store.h",
                            "app/widgets/sidebar.cc:1: app_shell.h",
                        }));
}

}  // namespace
}  // namespace melliwax
