#include "widgets/kit_stylesheet.h"

namespace melliwax {

// Filled by the UI kit (issue #3) as its pieces land.
std::string kitStylesheet(const ColorScheme&) { return {}; }

}  // namespace melliwax
