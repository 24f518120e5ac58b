#pragma once

namespace melliwax {

// The rules of the profile page and its dialogs, in the theme's named colours. Installed once, by
// the first profile page.
void installProfileStylesheet();

}  // namespace melliwax
