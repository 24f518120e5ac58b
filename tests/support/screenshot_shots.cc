/*
 * Renders widgets to PNG files and checks their colours, so one page test can run once for each
 * theme and language. The Shot values feed a parameterised test, name its cases and end the file
 * names.
 */
#include "screenshot_shots.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "widgets/png_render.h"
#include "widgets/widget_snapshot.h"

namespace melliwax::testing {

::testing::internal::ParamGenerator<Shot> everyThemeAndLanguage() {
  return ::testing::Values(
      Shot{"light-en", false, AppLanguage::english}, Shot{"dark-en", true, AppLanguage::english},
      Shot{"light-zh", false, AppLanguage::chinese}, Shot{"dark-zh", true, AppLanguage::chinese});
}

std::string shotTestName(const ::testing::TestParamInfo<Shot>& info) {
  std::string name = info.param.name;
  // GoogleTest allows no hyphen in a parameterised test name.
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

std::filesystem::path ScreenshotFolder::path() const {
  if (const char* dir = std::getenv("MELLIWAX_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') return dir;
  return scratch_.path();
}

void ScreenshotFolder::write(const std::string& picture, const Shot& shot, Gtk::Widget& widget,
                             double scale) const {
  const auto png = renderWidgetToPng(widget, scale);
  // A fatal assertion returns from here, so no file is opened for an undersized picture.
  ASSERT_GT(png.size(), 10000u) << picture;
  std::ofstream(path() / (picture + "-" + shot.name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

void expectThemeReached(Gtk::Widget& widget, bool dark) {
  const auto surface = snapshotWidget(widget, 1.0);
  surface->flush();
  const unsigned char* pixel = surface->get_data();
  // The mean of three bytes does not depend on channel order. A value between the limits, such as
  // 80, fails for both themes.
  const int brightness = (pixel[0] + pixel[1] + pixel[2]) / 3;
  if (dark) {
    EXPECT_LT(brightness, 60);
  } else {
    EXPECT_GT(brightness, 110);
  }
}

}  // namespace melliwax::testing
