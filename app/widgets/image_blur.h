#pragma once

#include <cairomm/surface.h>

namespace melliwax {

// Blurs an ARGB32 image surface in place with a Gaussian of standard deviation `sigma` pixels
// in both directions, approximated by three box blurs per direction. Edges repeat their pixels.
void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& surface, double sigma);

}  // namespace melliwax
