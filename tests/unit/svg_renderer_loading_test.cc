// The SVG renderer is loaded into the program only when a picture has to be rendered from its
// document. This test program links no renderer of its own, so what is mapped is what the
// pictures loaded.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "temp_dir.h"
#include "widgets/svg_picture.h"

namespace melliwax {
namespace {

bool rendererMapped() { return testing::readFile("/proc/self/maps").find("librsvg") != std::string::npos; }

// How many pixels of a surface are not fully transparent.
int paintedPixels(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  surface->flush();
  int painted = 0;
  for (int y = 0; y < surface->get_height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
    for (int x = 0; x < surface->get_width(); ++x) painted += (row[x] >> 24) != 0;
  }
  return painted;
}

TEST(SvgRendererLoading, PicturesMadeInAdvanceNeedNoRendererAndOtherSizesLoadIt) {
  ASSERT_FALSE(rendererMapped());
  const auto picture = SvgPicture::asset("icons/working.svg");
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
  const auto cr = Cairo::Context::create(surface);

  // 160 by 160 is made in advance.
  picture->draw(cr, 0, 0, 160, 160);
  EXPECT_GT(paintedPixels(surface), 1000);
  EXPECT_FALSE(rendererMapped());

  // 150 by 150 is not: the document is rendered.
  cr->set_operator(Cairo::OPERATOR_CLEAR);
  cr->paint();
  cr->set_operator(Cairo::OPERATOR_OVER);
  picture->draw(cr, 0, 0, 150, 150);
  EXPECT_GT(paintedPixels(surface), 1000);
  EXPECT_TRUE(rendererMapped());
}

}  // namespace
}  // namespace melliwax
