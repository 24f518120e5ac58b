/*
 * Blurs pixels in place with three successive box blurs, each run along the rows and then the
 * columns. boxWidths() picks the odd widths, and boxBlurLine() handles both directions by taking
 * the byte distance between neighbouring pixels.
 */
#include "widgets/image_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace melliwax {

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  // The number of passes that use the narrower box. For sigma 12, `ideal` is about 24.02, `lower`
  // 23 and `m` 1.5 rounded to 2, giving widths 23, 23, 25 and a total reach of 11 + 11 + 12 = 34
  // pixels.
  const double m =
      std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
  std::array<int, 3> widths{};
  for (int i = 0; i < 3; ++i) widths[i] = i < m ? lower : upper;
  return widths;
}

// One box blur of radius `r` along a line of `count` pixels, `stride` bytes apart, 4 channels.
void boxBlurLine(std::uint8_t* line, int count, int stride, int r, std::vector<std::uint8_t>& scratch) {
  scratch.resize(static_cast<std::size_t>(count) * 4);
  // The line is overwritten as it goes, so the window must read from an untouched copy.
  for (int i = 0; i < count; ++i) std::copy_n(line + i * stride, 4, scratch.begin() + i * 4);
  const double scale = 1.0 / (2 * r + 1);
  for (int c = 0; c < 4; ++c) {
    auto at = [&](int i) { return static_cast<int>(scratch[std::clamp(i, 0, count - 1) * 4 + c]); };
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
      line[i * stride + c] = static_cast<std::uint8_t>(std::lround(sum * scale));
      // Slides the window by one pixel, so the cost does not grow with the radius: with r = 1 at i
      // = 5, pixel 7 enters and pixel 4 leaves.
      sum += at(i + r + 1) - at(i - r);
    }
  }
}

}  // namespace

void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& surface, double sigma) {
  if (sigma <= 0) return;
  // Cairo requires a flush before its pixels are accessed directly and mark_dirty() after they
  // change.
  surface->flush();
  std::uint8_t* data = surface->get_data();
  const int width = surface->get_width();
  const int height = surface->get_height();
  const int stride = surface->get_stride();
  std::vector<std::uint8_t> scratch;
  for (int box : boxWidths(sigma)) {
    const int r = (box - 1) / 2;
    for (int y = 0; y < height; ++y) boxBlurLine(data + y * stride, width, 4, r, scratch);
    for (int x = 0; x < width; ++x) boxBlurLine(data + x * 4, height, stride, r, scratch);
  }
  surface->mark_dirty();
}

}  // namespace melliwax
