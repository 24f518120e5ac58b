/*
 * Supplies the dark palette with the same fields filled in as the light one, so either can be
 * passed where a ColorScheme is wanted.
 */
#include "theme/app_dark_colors.h"

namespace melliwax {

const ColorScheme& AppDarkColors::scheme() {
  // Some values are tied together: surfaceTint repeats primary, inverseSurface repeats onSurface,
  // and inversePrimary is the light scheme's primary, 0xFF705D00. Nothing links them in code, so a
  // change has to be carried over by hand.
  static const ColorScheme dark{
      .primary = 0xFFF5C518,
      .onPrimary = 0xFF3D2F00,
      .primaryContainer = 0xFF5C4A00,
      .onPrimaryContainer = 0xFFFFE46B,
      .inversePrimary = 0xFF705D00,
      .secondary = 0xFFFFB877,
      .onSecondary = 0xFF4C2500,
      .secondaryContainer = 0xFF6C3900,
      .onSecondaryContainer = 0xFFFFDCBF,
      .tertiary = 0xFF52C9C3,
      .onTertiary = 0xFF003735,
      .tertiaryContainer = 0xFF00504E,
      .onTertiaryContainer = 0xFF9DF0EB,
      .error = 0xFFFFB4AB,
      .onError = 0xFF690005,
      .errorContainer = 0xFF93000A,
      .onErrorContainer = 0xFFFFDAD6,
      .surface = 0xFF1E1A12,
      .onSurface = 0xFFEAE2D1,
      .surfaceContainerHighest = 0xFF423C2F,
      .onSurfaceVariant = 0xFFC9C0A8,
      .inverseSurface = 0xFFEAE2D1,
      .onInverseSurface = 0xFF343024,
      .surfaceTint = 0xFFF5C518,
      .outline = 0xFF958B6E,
      .outlineVariant = 0xFF4A4436,
  };
  return dark;
}

}  // namespace melliwax
