/*
 * Keeps the type scale as constant styles and turns it into Pango fonts for drawings and CSS
 * classes for widgets. Both forms name the same typeface and fallback. stylesheet() walks the
 * table from styles(), so a style left out of that table gets no CSS class.
 */
#include "theme/app_typography.h"

#include <cmath>
#include <string>

#include "theme/css_color.h"

namespace melliwax {

namespace {

// Ascent plus descent of Plus Jakarta Sans as a multiple of the size.
constexpr double naturalLineHeight = 1.26;

}  // namespace

// Line heights are written as target pixels over the size. The ".0" matters: 40 / 32 in integers
// would give 1 instead of 1.25.
const TextStyle AppTypography::displayLarge{"display-large", 48, 800, 56.0 / 48, -0.96};
const TextStyle AppTypography::headlineLarge{"headline-large", 32, 700, 40.0 / 32, std::nullopt};
const TextStyle AppTypography::headlineMedium{"headline-medium", 28, 700, 36.0 / 28, std::nullopt};
const TextStyle AppTypography::titleLarge{"title-large", 20, 600, 28.0 / 20, std::nullopt};
const TextStyle AppTypography::bodyLarge{"body-large", 18, 400, 28.0 / 18, std::nullopt};
const TextStyle AppTypography::bodyMedium{"body-medium", 16, 400, 24.0 / 16, std::nullopt};
const TextStyle AppTypography::labelLarge{"label-large", 14, 600, 20.0 / 14, 0.14};
const TextStyle AppTypography::bodySmall{"body-small", 12, 500, 16.0 / 12, std::nullopt};

const std::array<const TextStyle*, 8>& AppTypography::styles() {
  static const std::array<const TextStyle*, 8> all{&displayLarge, &headlineLarge, &headlineMedium,
                                                   &titleLarge,   &bodyLarge,     &bodyMedium,
                                                   &labelLarge,   &bodySmall};
  return all;
}

std::string AppTypography::cssFontFamily() {
  return std::string("\"") + fontFamily + "\", \"" + chineseFallbackFamily + "\", sans-serif";
}

Pango::FontDescription AppTypography::font(double size, int weight) {
  Pango::FontDescription description;
  description.set_family(std::string(fontFamily) + "," + chineseFallbackFamily);
  // An absolute size counts device units times PANGO_SCALE; set_size() would read the number as
  // points and scale it with the screen resolution.
  description.set_absolute_size(size * PANGO_SCALE);
  description.set_weight(static_cast<Pango::Weight>(weight));
  return description;
}

Pango::FontDescription AppTypography::font(const TextStyle& style) { return font(style.size, style.weight); }

std::string AppTypography::stylesheet() {
  std::string css;
  for (const TextStyle* style : styles()) {
    css += std::string(".") + style->cssClass + " { font-family: " + cssFontFamily() +
           "; font-size: " + cssNumber(style->size) + "px; font-weight: " + std::to_string(style->weight) +
           ";";
    if (style->letterSpacing) css += " letter-spacing: " + cssNumber(*style->letterSpacing) + "px;";
    // Half the leading goes above the text and half below. body-large: 18 * (28/18 - 1.26) / 2 =
    // 2.66, so 3px each. display-large comes out at -2.24 and body-small at 0.44, so both stay
    // unpadded.
    const double leading = style->size * (style->lineHeight - naturalLineHeight) / 2;
    if (leading >= 0.5) {
      const std::string padding = std::to_string(std::lround(leading));
      css += " padding-top: " + padding + "px; padding-bottom: " + padding + "px;";
    }
    css += " }\n";
  }
  return css;
}

}  // namespace melliwax
