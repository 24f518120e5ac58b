#pragma once

namespace melliwax {

// The look of the first-harvest prompt, the update dialog, the feedback page and the about page.
void installExtrasStylesheet();

}  // namespace melliwax
