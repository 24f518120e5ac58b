#pragma once

#include <string>

namespace melliwax {

// Sets the tray's title. A desktop without a tray (or a tray without titles) is not an error:
// the call then does nothing. Other errors of the tray reach the caller.
void setTrayTitle(const std::string& title);

}  // namespace melliwax
