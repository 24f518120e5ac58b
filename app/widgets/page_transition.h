#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>

namespace melliwax {

// How a pushed page enters and, when popped, leaves: it fades in, rises from `slide` times
// its height below and grows from `scaleFrom` to full size, following `forward` on the way in
// and `back` on the way out.
struct PageTransition {
  std::chrono::milliseconds forwardDuration{0};
  std::chrono::milliseconds backDuration{0};
  double slide = 0;
  double scaleFrom = 1;
  double (*forward)(double) = nullptr;
  double (*back)(double) = nullptr;

  bool animated() const { return forwardDuration.count() > 0 || backDuration.count() > 0; }

  // Shows and hides the page at once.
  static PageTransition none();
  // A short fade and rise for ordinary pages.
  static PageTransition standard();
  // The focus page's entrance: 450 ms in, 550 ms out, a full-height rise, 0.92 to 1.
  static PageTransition rise();
};

// Paints a page picture at the point `value` of its transition (0 hidden, 1 in place) in a
// box of the given size.
void paintTransitionFrame(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::Surface>& page,
                          const PageTransition& transition, double value, int width, int height);

}  // namespace melliwax
