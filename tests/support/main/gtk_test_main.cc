// Entry point of the UI test programs: a private HOME, GTK and gtkmm set up, then the tests.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>

#include "temp_dir.h"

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
  return RUN_ALL_TESTS();
}
