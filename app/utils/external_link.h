#pragma once

#include <string>

namespace melliwax {

// Opens a web address in the user's browser, never inside the program. False when the address
// does not parse as an absolute http or https address or the launcher throws or reports failure;
// telling the user is the screen's part (openLink does it with a short message).
bool openExternalUrl(const std::string& url);

}  // namespace melliwax
