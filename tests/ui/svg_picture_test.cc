// A picture drawn from its kept rendering looks as its document rendered in place would, at
// every scale it is shown at, and only whole device pixels take the kept copy.
#include "widgets/svg_picture.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <librsvg/rsvg.h>

#include <filesystem>
#include <string>

#include "image_compare.h"
#include "utils/app_paths.h"

namespace melliwax {
namespace {

using testing::largestDifference;

struct Case {
  const char* name;
  double deviceScale;   // the target surface's own scale (a HiDPI window)
  double contextScale;  // the drawing context's scale (a PNG rendered at a pixel ratio)
  double x;
  double y;
};

Cairo::RefPtr<Cairo::ImageSurface> canvas(const Case& c) {
  const int side = static_cast<int>(200 * c.deviceScale * c.contextScale);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  cairo_surface_set_device_scale(surface->cobj(), c.deviceScale, c.deviceScale);
  return surface;
}

class SvgPictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(SvgPictureTest, DrawsAsSharpAsTheDocumentRenderedInPlace) {
  const Case& c = GetParam();
  const auto picture = SvgPicture::asset("icons/working.svg");
  const auto drawn = canvas(c);
  const auto rendered = canvas(c);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(assetPath("icons/working.svg").c_str(), &error);
  ASSERT_NE(handle, nullptr);
  // The first drawing keeps a rendering (where it may); the second draws from it.
  for (const auto& target : {canvas(c), drawn}) {
    const auto cr = Cairo::Context::create(target);
    cr->scale(c.contextScale, c.contextScale);
    picture->draw(cr, c.x, c.y, 160, 160);
  }
  {
    const auto cr = Cairo::Context::create(rendered);
    cr->scale(c.contextScale, c.contextScale);
    const RsvgRectangle viewport{c.x, c.y, 160, 160};
    rsvg_handle_render_document(handle, cr->cobj(), &viewport, nullptr);
  }
  g_object_unref(handle);
  EXPECT_LE(largestDifference(drawn, rendered), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, SvgPictureTest,
                         ::testing::Values(Case{"Plain", 1, 1, 20, 20}, Case{"HiDpiWindow", 2, 1, 20, 20},
                                           Case{"PngAtRatioTwo", 1, 2, 20, 20},
                                           Case{"PngAtRatioOneAndAHalf", 1, 1.5, 20, 20},
                                           Case{"BetweenPixels", 1, 1, 20.5, 20.25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgPicturePrerenderedTest, EveryRenderingMadeInAdvanceShowsItsDocumentAsItIsNow) {
  // A document changed without running scripts/prerender_artwork.sh again would leave the
  // program drawing its old look.
  const struct {
    const char* document;
    int side;
  } pictures[] = {
      {"icons/pomodo_default.svg", 180}, {"icons/working.svg", 160}, {"icons/working_pause.svg", 160}};
  for (const auto& picture : pictures) {
    for (int scale : {1, 2}) {
      const int pixels = picture.side * scale;
      SCOPED_TRACE(std::string(picture.document) + " at " + std::to_string(pixels));
      const auto file = SvgPicture::prerenderedFile(assetPath(picture.document), pixels, pixels);
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      const auto prerendered = Cairo::ImageSurface::create_from_png(file.string());
      ASSERT_EQ(prerendered->get_width(), pixels);
      auto rendered = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pixels, pixels);
      GError* error = nullptr;
      RsvgHandle* handle = rsvg_handle_new_from_file(assetPath(picture.document).c_str(), &error);
      ASSERT_NE(handle, nullptr);
      const RsvgRectangle viewport{0, 0, static_cast<double>(pixels), static_cast<double>(pixels)};
      rsvg_handle_render_document(handle, Cairo::Context::create(rendered)->cobj(), &viewport, nullptr);
      g_object_unref(handle);
      EXPECT_LE(largestDifference(prerendered, rendered), 2);
    }
  }
}

// Drawn into a window's surface, the picture goes through a copy kept on the X server: the
// window shows the same pixels as an image drawn from the rendering, at the first drawing and
// at later ones from the kept copy.
TEST(SvgPictureOnWindowTest, AWindowShowsTheSamePixelsAsAnImage) {
  Gtk::Window window;
  window.set_default_size(200, 200);
  window.show();
  const auto onWindow = window.get_window()->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, 200, 200);
  ASSERT_NE(cairo_surface_get_type(onWindow->cobj()), CAIRO_SURFACE_TYPE_IMAGE);
  const auto picture = SvgPicture::asset("icons/working.svg");
  const auto expected = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
  picture->draw(Cairo::Context::create(expected), 20, 20, 160, 160);
  for (int drawing = 1; drawing <= 2; ++drawing) {
    SCOPED_TRACE("drawing " + std::to_string(drawing));
    const auto cr = Cairo::Context::create(onWindow);
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->paint();
    cr->set_operator(Cairo::OPERATOR_OVER);
    picture->draw(cr, 20, 20, 160, 160);
    const auto shown = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
    const auto readBack = Cairo::Context::create(shown);
    readBack->set_source(onWindow, 0, 0);
    readBack->paint();
    EXPECT_EQ(largestDifference(shown, expected), 0);
  }
}

}  // namespace
}  // namespace melliwax
