#include "theme/font_loader.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "utils/app_file_log.h"
#include "utils/app_paths.h"

namespace melliwax {

bool loadAppFonts() { return loadAppFonts(assetPath("fonts")); }

bool loadAppFonts(const std::filesystem::path& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error) ||
      !FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(directory.c_str()))) {
    appFileLogger().warning("Could not register the bundled fonts in " + directory.string());
    return false;
  }
  // The font map caches what fontconfig knew when it was made; let the next one see the new fonts.
  pango_cairo_font_map_set_default(nullptr);
  return true;
}

}  // namespace melliwax
