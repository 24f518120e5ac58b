#pragma once

#include <filesystem>

namespace melliwax {

// Registers the bundled typeface (assets/fonts) with fontconfig for this process, so Pango finds
// "Plus Jakarta Sans" without it being installed. Call once at start-up before the first window is
// drawn; text laid out earlier keeps the fonts it had. Returns false (and logs a warning) when
// the directory cannot be registered: the interface then falls back to the system fonts.
bool loadAppFonts();
bool loadAppFonts(const std::filesystem::path& directory);

}  // namespace melliwax
