#pragma once

#include <cairomm/surface.h>

namespace melliwax::testing {

// The largest difference of any channel of any pixel of two images of one size.
int largestDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                      const Cairo::RefPtr<Cairo::ImageSurface>& b);

}  // namespace melliwax::testing
