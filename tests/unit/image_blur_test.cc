/*
 * Blurs small Cairo surfaces in place and compares the result with what a Gaussian predicts. One
 * test spreads a centred opaque square and checks its total, peak, falloff and symmetry through
 * the alpha channel. The other blurs a flat colour and expects the same pixels everywhere, borders
 * included.
 */
#include "widgets/image_blur.h"

#include <cairomm/context.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace melliwax {
namespace {

// ARGB32 pixels are native-endian 32-bit words with alpha on top, so byte 3 holds alpha on a
// little-endian machine. Rows are stepped by the stride, which may exceed width * 4.
std::uint8_t alphaAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  return surface->get_data()[y * surface->get_stride() + x * 4 + 3];
}

// With side 161 and square 9 the square covers pixels 76 to 84, centred on 80, which is side / 2.
// The flush completes pending drawing before the raw pixels are read.
Cairo::RefPtr<Cairo::ImageSurface> squareInTheMiddle(int side, int square) {
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  const auto cr = Cairo::Context::create(surface);
  cr->set_source_rgba(0, 0, 0, 1);
  cr->rectangle((side - square) / 2, (side - square) / 2, square, square);
  cr->fill();
  surface->flush();
  return surface;
}

TEST(ImageBlurTest, SpreadsLikeAGaussianAndKeepsTheTotal) {
  const int side = 161;
  const auto surface = squareInTheMiddle(side, 9);
  double before = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) before += alphaAt(surface, x, y);

  gaussianBlur(surface, 12);

  double after = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) after += alphaAt(surface, x, y);
  EXPECT_NEAR(after, before, before * 0.02);

  // A small square blurred with sigma 12 is close to 81 * N(0, 12)^2: peak about 81 / (2 pi 144).
  const int c = side / 2;
  EXPECT_NEAR(alphaAt(surface, c, c), 255 * 81 / (2 * M_PI * 144), 3);
  // One sigma away the Gaussian has fallen to exp(-1/2) of its peak, symmetric in both axes.
  const double ratio = double(alphaAt(surface, c + 12, c)) / alphaAt(surface, c, c);
  // The peak is near 23, so one step of 8-bit alpha shifts the ratio by about 0.04.
  EXPECT_NEAR(ratio, std::exp(-0.5), 0.08);
  EXPECT_EQ(alphaAt(surface, c + 12, c), alphaAt(surface, c, c + 12));
  EXPECT_EQ(alphaAt(surface, c - 12, c), alphaAt(surface, c + 12, c));
  // Far beyond three sigma nothing arrives.
  EXPECT_EQ(alphaAt(surface, 2, 2), 0);
}

TEST(ImageBlurTest, UniformImageStaysUniformUpToTheEdges) {
  const auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 30);
  const auto cr = Cairo::Context::create(surface);
  cr->set_source_rgba(0.2, 0.4, 0.6, 1);
  cr->paint();
  surface->flush();
  // Taken before the blur overwrites the surface, and from the surface itself, so Cairo's rounding
  // of the colour does not matter.
  const std::uint32_t pixel = *reinterpret_cast<std::uint32_t*>(surface->get_data());

  gaussianBlur(surface, 12);

  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(*reinterpret_cast<std::uint32_t*>(surface->get_data() + y * surface->get_stride() + x * 4),
                pixel)
          << x << "," << y;
}

}  // namespace
}  // namespace melliwax
