/*
 * Compares two images byte by byte and keeps the largest gap.
 */
#include "image_compare.h"

#include <algorithm>
#include <cstdlib>

namespace melliwax::testing {

int largestDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                      const Cairo::RefPtr<Cairo::ImageSurface>& b) {
  // Pending drawing must reach memory before the bytes are read.
  a->flush();
  b->flush();
  int largest = 0;
  for (int row = 0; row < a->get_height(); ++row) {
    // Rows may be padded, so they are stepped by stride; four bytes per pixel are assumed.
    const unsigned char* pa = a->get_data() + row * a->get_stride();
    const unsigned char* pb = b->get_data() + row * b->get_stride();
    for (int i = 0; i < a->get_width() * 4; ++i) largest = std::max(largest, std::abs(pa[i] - pb[i]));
  }
  return largest;
}

}  // namespace melliwax::testing
