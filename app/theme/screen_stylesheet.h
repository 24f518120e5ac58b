#pragma once

#include <functional>
#include <string>

namespace melliwax {

// Installs a screen's own rules on the default screen in a provider above the theme's (GTK lets
// the higher provider win whatever the selectors, so the theme's generic rules never override
// them). `build` makes the rules for the light or dark palette; they are rebuilt whenever the
// theme changes. The provider stays for the rest of the process.
void installScreenStylesheet(std::function<std::string(bool dark)> build);

}  // namespace melliwax
