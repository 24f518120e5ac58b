/*
 * Holds the light palette as one constant ColorScheme, handed out by reference and valid until the
 * program ends.
 */
#include "theme/app_colors.h"

namespace melliwax {

const ColorScheme& AppColors::scheme() {
  // Built once, on the first call. Values are 0xAARRGGBB, so the leading FF makes each colour
  // opaque. The designators must follow the field order of ColorScheme, or this does not compile.
  // surfaceTint repeats primary.
  static const ColorScheme light{
      .primary = 0xFF705D00,
      .onPrimary = 0xFFFFFFFF,
      .primaryContainer = 0xFFFFD700,
      .onPrimaryContainer = 0xFF705E00,
      .inversePrimary = 0xFFE9C400,
      .secondary = 0xFF904D00,
      .onSecondary = 0xFFFFFFFF,
      .secondaryContainer = 0xFFFD8B00,
      .onSecondaryContainer = 0xFF603100,
      .tertiary = 0xFF00696F,
      .onTertiary = 0xFFFFFFFF,
      .tertiaryContainer = 0xFF00F1FF,
      .onTertiaryContainer = 0xFF006A70,
      .error = 0xFFBA1A1A,
      .onError = 0xFFFFFFFF,
      .errorContainer = 0xFFFFDAD6,
      .onErrorContainer = 0xFF93000A,
      .surface = 0xFFFFF9EF,
      .onSurface = 0xFF1F1B10,
      .surfaceContainerHighest = 0xFFEAE2CF,
      .onSurfaceVariant = 0xFF4D4732,
      .inverseSurface = 0xFF343024,
      .onInverseSurface = 0xFFF9F0DD,
      .surfaceTint = 0xFF705D00,
      .outline = 0xFF7E775F,
      .outlineVariant = 0xFFD0C6AB,
  };
  return light;
}

}  // namespace melliwax
