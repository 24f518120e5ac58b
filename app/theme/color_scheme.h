#pragma once

#include <cstdint>

namespace melliwax {

// One colour scheme of the honey-and-wax palette: the colour roles of Material Design 3 as
// 32-bit ARGB values.
struct ColorScheme {
  std::uint32_t primary;
  std::uint32_t onPrimary;
  std::uint32_t primaryContainer;
  std::uint32_t onPrimaryContainer;
  std::uint32_t inversePrimary;
  std::uint32_t secondary;
  std::uint32_t onSecondary;
  std::uint32_t secondaryContainer;
  std::uint32_t onSecondaryContainer;
  std::uint32_t tertiary;
  std::uint32_t onTertiary;
  std::uint32_t tertiaryContainer;
  std::uint32_t onTertiaryContainer;
  std::uint32_t error;
  std::uint32_t onError;
  std::uint32_t errorContainer;
  std::uint32_t onErrorContainer;
  std::uint32_t surface;
  std::uint32_t onSurface;
  std::uint32_t surfaceContainerHighest;
  std::uint32_t onSurfaceVariant;
  std::uint32_t inverseSurface;
  std::uint32_t onInverseSurface;
  std::uint32_t surfaceTint;
  std::uint32_t outline;
  std::uint32_t outlineVariant;
};

}  // namespace melliwax
