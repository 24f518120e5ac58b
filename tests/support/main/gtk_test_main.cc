// Entry point of the UI test programs: a private HOME, GTK and gtkmm set up with the program's
// own look (bundled fonts, the light theme's stylesheet and the shell's rules, installed as the
// program installs them), then the tests. Sizes measured here are the sizes users see.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>

#include "temp_dir.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "widgets/shell_stylesheet.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  melliwax::testing::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "UI tests need a display (run them through scripts/test.sh)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  melliwax::loadAppFonts();
  melliwax::AppTheme::apply(false);
  melliwax::installShellStylesheet();
  return RUN_ALL_TESTS();
}
