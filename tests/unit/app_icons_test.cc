#include "widgets/app_icons.h"

#include <cairomm/surface.h>
#include <gtest/gtest.h>

namespace melliwax {
namespace {

struct Ink {
  int pixels = 0;
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink inkOf(char32_t codepoint, int size) {
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  drawIcon(Cairo::Context::create(surface), codepoint, size, 0xFF705D00);
  surface->flush();
  Ink ink;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (surface->get_data()[y * surface->get_stride() + x * 4 + 3] < 128) continue;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(AppIconsTest, GlyphsComeFromTheIconFontAndSitInsideTheirSquare) {
  for (char32_t codepoint : {AppIcons::timerOutlined, AppIcons::yard, AppIcons::hive, AppIcons::waterDrop}) {
    const Ink ink = inkOf(codepoint, 48);
    // A glyph missing from the font would draw a hex box or nothing; an icon fills a good part
    // of the 48 px square, centred, and never spills out of it.
    EXPECT_GT(ink.pixels, 48 * 48 / 8) << std::hex << static_cast<std::uint32_t>(codepoint);
    EXPECT_LT(ink.pixels, 48 * 48) << std::hex << static_cast<std::uint32_t>(codepoint);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 24, 4) << std::hex << static_cast<std::uint32_t>(codepoint);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 24, 4) << std::hex << static_cast<std::uint32_t>(codepoint);
  }
  // Different icons draw differently.
  EXPECT_NE(inkOf(AppIcons::playArrow, 48).pixels, inkOf(AppIcons::pause, 48).pixels);
}

TEST(AppIconsTest, StoredNamesResolveToTheirGlyphs) {
  EXPECT_EQ(AppIcons::byName("mail_outline"), AppIcons::mailOutline);
  EXPECT_EQ(AppIcons::byName("extension_outlined"), AppIcons::extensionOutlined);
  EXPECT_EQ(AppIcons::byName("yard"), AppIcons::yard);
  EXPECT_EQ(AppIcons::byName("timer_outlined"), AppIcons::timerOutlined);
  EXPECT_EQ(AppIcons::byName("no_such_icon"), std::nullopt);
  EXPECT_EQ(AppIcons::byName(""), std::nullopt);
}

}  // namespace
}  // namespace melliwax
