/*
 * Loads the bundled fonts and checks that Pango resolves each text style to them, comparing
 * family, weight and glyph count with the file on disk.
 */
#include "theme/font_loader.h"

#include <gtest/gtest.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <string>

#include "theme/app_typography.h"
#include "utils/app_paths.h"

namespace melliwax {
namespace {

// Reads the file through HarfBuzz alone, independent of Pango's font lookup. The face holds its
// own reference to the blob, so each is released once.
unsigned glyphCountOfFile(const std::filesystem::path& path) {
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  const unsigned count = hb_face_get_glyph_count(face);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return count;
}

TEST(FontLoaderTest, PangoResolvesTheTypefaceToTheBundledFile) {
  ASSERT_TRUE(loadAppFonts());

  PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fontMap);
  for (const TextStyle* style : AppTypography::styles()) {
    const Pango::FontDescription wanted = AppTypography::font(*style);
    PangoFont* font = pango_font_map_load_font(fontMap, context, wanted.gobj());
    ASSERT_NE(font, nullptr);
    PangoFontDescription* described = pango_font_describe(font);
    EXPECT_STREQ(pango_font_description_get_family(described), AppTypography::fontFamily) << style->cssClass;
    EXPECT_EQ(pango_font_description_get_weight(described), style->weight) << style->cssClass;
    // An installed font of the same name could pass the family and weight checks; a different
    // glyph count gives it away. The hb_font belongs to the Pango font and is not released here.
    const unsigned glyphs = hb_face_get_glyph_count(hb_font_get_face(pango_font_get_hb_font(font)));
    EXPECT_EQ(glyphs, glyphCountOfFile(assetPath("fonts/PlusJakartaSans-Latin.ttf"))) << style->cssClass;
    pango_font_description_free(described);
    g_object_unref(font);
  }
  g_object_unref(context);
}

TEST(FontLoaderTest, MissingDirectoryIsReportedNotFatal) {
  EXPECT_FALSE(loadAppFonts(std::filesystem::path("/nonexistent/melliwax-fonts")));
}

}  // namespace
}  // namespace melliwax
