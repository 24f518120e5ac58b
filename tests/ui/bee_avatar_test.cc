/*
 * Draws the avatar into an image in the light and the dark scheme and compares single pixels with
 * the expected colours. render() sets the global theme flag, shows the widget in a real window and
 * copies it to a surface; the test then samples the disc's diagonal, the middle and two corners.
 * The theme flag is shared state, so the test sets it back to light at the end.
 */
#include "widgets/bee_avatar.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <cstdint>

#include "theme/theme_state.h"

namespace melliwax {
namespace {

constexpr int side = 120;

struct Rgba {
  int r, g, b, a;
};

// Cairo keeps an ARGB32 pixel as one native 32-bit word, so on a little-endian machine the bytes
// are blue, green, red, alpha. Rows are stride bytes apart.
Rgba pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return {p[2], p[1], p[0], p[3]};
}

int channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// The gradient colour at parameter t between two ARGB colours.
void expectGradientColour(const Rgba& pixel, std::uint32_t from, std::uint32_t to, double t) {
  // Shifts 16, 8 and 0 pick red, green and blue. For the light scheme at t = 0.5, red is 255 +
  // (239 - 255) * 0.5 = 247, give or take 4.
  for (int shift : {16, 8, 0}) {
    const double expected = channel(from, shift) + (channel(to, shift) - channel(from, shift)) * t;
    const int actual = shift == 16 ? pixel.r : shift == 8 ? pixel.g : pixel.b;
    EXPECT_NEAR(actual, expected, 4) << "channel at shift " << shift;
  }
  EXPECT_EQ(pixel.a, 255);
}

// The widget must be shown and its pending events handled before it is drawn, or it would have no
// size yet. The new surface starts fully transparent.
Cairo::RefPtr<Cairo::ImageSurface> render(bool dark) {
  setIsDark(dark);
  Gtk::Window window;
  BeeAvatar avatar(side);
  window.add(avatar);
  window.show_all();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  gtk_widget_draw(GTK_WIDGET(avatar.gobj()), Cairo::Context::create(surface)->cobj());
  surface->flush();
  return surface;
}

TEST(BeeAvatarTest, DrawsTheGradientDiscWithTheBeeInBothSchemes) {
  const struct {
    bool dark;
    std::uint32_t from;
    std::uint32_t to;
  } schemes[]{{false, 0xFFFFFEFC, 0xFFEFE3C4}, {true, 0xFFF7EDD6, 0xFFDDCBA0}};
  for (const auto& scheme : schemes) {
    SCOPED_TRACE(scheme.dark ? "dark" : "light");
    const auto surface = render(scheme.dark);
    // Between the picture (86 %) and the rim the disc shows its diagonal gradient.
    const double offset = side / 2.0 * 0.92 / std::sqrt(2.0);
    // With side 120 the offset is about 39.03, so near is 20 and far is 99. Their pixel centres
    // give t = 20.5 / 120 = 0.17 and 99.5 / 120 = 0.83.
    const int near = static_cast<int>(side / 2.0 - offset);
    const int far = static_cast<int>(side / 2.0 + offset);
    expectGradientColour(pixelAt(surface, near, near), scheme.from, scheme.to, (near + 0.5) / side);
    expectGradientColour(pixelAt(surface, far, far), scheme.from, scheme.to, (far + 0.5) / side);
    // The bee covers the middle, warm and opaque.
    const Rgba middle = pixelAt(surface, side / 2, side * 47 / 100);
    EXPECT_EQ(middle.a, 255);
    // The bare disc could not pass here: near its middle red exceeds blue by about 23 in the light
    // scheme and 47 in the dark one.
    EXPECT_GT(middle.r, middle.b + 60);
    // Outside the circle nothing is painted.
    EXPECT_EQ(pixelAt(surface, 1, 1).a, 0);
    EXPECT_EQ(pixelAt(surface, side - 2, 1).a, 0);
  }
  setIsDark(false);
}

}  // namespace
}  // namespace melliwax
