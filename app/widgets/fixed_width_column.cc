/*
 * Raises the natural width to the content's minimum when that exceeds the fixed width.
 */
#include "widgets/fixed_width_column.h"

#include <algorithm>

namespace melliwax {

void FixedWidthColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  natural = std::max(minimum, width_);
}

}  // namespace melliwax
