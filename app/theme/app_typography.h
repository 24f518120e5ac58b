#pragma once

#include <array>
#include <optional>
#include <string>

#include <pangomm/fontdescription.h>

namespace melliwax {

// One style of the type scale. Sizes and letter spacing are in logical pixels.
struct TextStyle {
  const char* cssClass;
  double size;
  int weight;
  double lineHeight;  // multiple of the size
  std::optional<double> letterSpacing;
};

// The type scale: Plus Jakarta Sans, with Noto Sans CJK for Chinese characters.
struct AppTypography {
  static constexpr const char* fontFamily = "Plus Jakarta Sans";
  static constexpr const char* chineseFallbackFamily = "Noto Sans CJK SC";

  static const TextStyle displayLarge;
  static const TextStyle headlineLarge;
  static const TextStyle headlineMedium;
  static const TextStyle titleLarge;
  static const TextStyle bodyLarge;
  static const TextStyle bodyMedium;
  static const TextStyle labelLarge;
  static const TextStyle bodySmall;

  static const std::array<const TextStyle*, 8>& styles();

  // The family list for CSS: the typeface, the Chinese fallback, then the generic family.
  static std::string cssFontFamily();

  // A Pango font for Cairo drawings: the family list at `size` pixels and `weight`.
  static Pango::FontDescription font(double size, int weight);
  static Pango::FontDescription font(const TextStyle& style);

  // CSS classes named after the styles (.display-large ... .body-small). GTK 3 CSS has no line
  // height, so a class pads its node by half the leading the style adds over the typeface's own
  // line height; for wrapped text the lines themselves keep the typeface's spacing.
  static std::string stylesheet();
};

}  // namespace melliwax
