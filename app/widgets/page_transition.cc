/*
 * Defines the transition presets and paints a page picture shifted, scaled and faded for one
 * moment of a transition.
 */
#include "widgets/page_transition.h"

#include "widgets/frame_animation.h"

namespace melliwax {

PageTransition PageTransition::none() { return {}; }

PageTransition PageTransition::standard() {
  return {
      std::chrono::milliseconds(240), std::chrono::milliseconds(200), 0.06, 0.98, easeOutCubic, easeInCubic};
}

PageTransition PageTransition::rise() {
  return {
      std::chrono::milliseconds(450), std::chrono::milliseconds(550), 1.0, 0.92, easeOutCubic, easeInCubic};
}

void paintTransitionFrame(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::Surface>& page,
                          const PageTransition& transition, double value, int width, int height) {
  // Halfway through standard() in a box 600 high, the scale is 0.98 + 0.02 * 0.5 = 0.99 and the
  // downward shift 0.5 * 0.06 * 600 = 18.
  const double scale = transition.scaleFrom + (1.0 - transition.scaleFrom) * value;
  cr->save();
  cr->translate(0, (1.0 - value) * transition.slide * height);
  // Scales about the centre of the box, not its top-left corner.
  cr->translate(width / 2.0, height / 2.0);
  cr->scale(scale, scale);
  cr->translate(-width / 2.0, -height / 2.0);
  cr->set_source(page, 0, 0);
  cr->paint_with_alpha(value);
  cr->restore();
}

}  // namespace melliwax
