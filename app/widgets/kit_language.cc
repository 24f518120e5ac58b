#include "widgets/kit_language.h"

namespace melliwax {

// English until the localisation resource lands with the look of the app (issue #3).
bool kitUsesChinese() { return false; }

}  // namespace melliwax
