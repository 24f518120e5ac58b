#pragma once

#include <gtest/gtest.h>
#include <gtkmm/widget.h>

#include <filesystem>
#include <string>

#include "l10n/app_localizations.h"
#include "temp_dir.h"

namespace melliwax::testing {

// One picture's theme and language; `name` ("light-en", "dark-zh", ...) ends its file name.
struct Shot {
  const char* name;
  bool dark;
  AppLanguage language;
};

// Light and dark, English and Chinese: the four pictures every page is taken in.
::testing::internal::ParamGenerator<Shot> everyThemeAndLanguage();
// The test name of a shot ("light_en").
std::string shotTestName(const ::testing::TestParamInfo<Shot>& info);

// Where the pictures go: $MELLIWAX_SCREENSHOT_DIR when set (scripts/page_screenshots.sh), else a
// temporary folder of the test.
class ScreenshotFolder {
 public:
  std::filesystem::path path() const;
  // Writes `widget` drawn at `scale` device pixels per unit as <picture>-<shot name>.png; a
  // picture too small to hold a page fails the test.
  void write(const std::string& picture, const Shot& shot, Gtk::Widget& widget, double scale = 2.0) const;

 private:
  TempDir scratch_;
};

// The theme reached `widget`: its top left corner is dark in the dark theme and light otherwise.
void expectThemeReached(Gtk::Widget& widget, bool dark);

}  // namespace melliwax::testing
