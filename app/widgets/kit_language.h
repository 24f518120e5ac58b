#pragma once

namespace melliwax {

// Whether the kit's own texts (close buttons, the date picker, the link-failure message)
// should be Chinese: exactly when the active language is Chinese.
bool kitUsesChinese();

}  // namespace melliwax
