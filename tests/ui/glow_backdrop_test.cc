// The backdrop drawn into a window looks as the glows painted in place would, from its kept
// painting too, and a new size is painted afresh.
#include "widgets/glow_backdrop.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>

#include "image_compare.h"
#include "main_loop_wait.h"

namespace melliwax {
namespace {

using testing::largestDifference;

const std::vector<Glow> kGlows{{0.5, 0.36, 0.48, 0xFFF5B841, 0.30}, {0.08, 0.92, 0.55, 0xFFFF8A00, 0.22}};
constexpr std::uint32_t kBase = 0xFF2B1D14;

// The pixels of a window's surface.
Cairo::RefPtr<Cairo::ImageSurface> readBack(const Cairo::RefPtr<Cairo::Surface>& surface, int width,
                                            int height) {
  // A window's surface may have no pixel bytes the program can reach, so it is painted onto an
  // image surface of the same size. The flush finishes pending drawing before the bytes are
  // compared.
  const auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  const auto cr = Cairo::Context::create(image);
  cr->set_source(surface, 0, 0);
  cr->paint();
  image->flush();
  return image;
}

// The repeated 300x200 lets the second pass draw from what the first one kept, and 240x320 then
// changes both sides, so a kept painting of the old size would show up as a difference.
TEST(GlowBackdropTest, AWindowShowsTheGlowsAsPaintedInPlaceAtEverySize) {
  Gtk::Window window;
  GlowBackdrop backdrop(kBase, kGlows);
  window.add(backdrop);
  window.show_all();
  for (const auto& [width, height] : {std::pair{300, 200}, std::pair{300, 200}, std::pair{240, 320}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    window.resize(width, height);
    // A resize is only a request; the new allocation arrives through the main loop.
    ASSERT_TRUE(testing::runMainLoopUntil([&] {
      return backdrop.get_allocated_width() == width && backdrop.get_allocated_height() == height;
    }));
    // Both pictures go to surfaces of the window's own kind, so the same renderer makes them and
    // the difference can be held to exactly 0.
    const auto inPlace =
        window.get_window()->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, width, height);
    ASSERT_NE(cairo_surface_get_type(inPlace->cobj()), CAIRO_SURFACE_TYPE_IMAGE);
    GlowBackdrop::paint(Cairo::Context::create(inPlace), width, height, kBase, kGlows);
    const auto drawn = window.get_window()->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, width, height);
    gtk_widget_draw(GTK_WIDGET(backdrop.gobj()), Cairo::Context::create(drawn)->cobj());
    EXPECT_EQ(largestDifference(readBack(drawn, width, height), readBack(inPlace, width, height)), 0);
  }
}

}  // namespace
}  // namespace melliwax
