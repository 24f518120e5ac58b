#pragma once

#include <cstdint>

namespace melliwax {

// The fixed colours of the full-screen focus and break views. Both views look the same in the
// light and the dark theme, so they do not follow the active scheme.
struct FocusPalette {
  static constexpr std::uint32_t focusBackdrop = 0xFF4E412B;
  static constexpr std::uint32_t breakBackdrop = 0xFF1E2F28;
  static constexpr std::uint32_t nearWhite = 0xFFFFFEFC;
  static constexpr std::uint32_t honeyGold = 0xFFF5C518;
  static constexpr std::uint32_t amber = 0xFFFFB877;
  static constexpr std::uint32_t orange = 0xFFFD8B00;
  static constexpr std::uint32_t darkHoney = 0xFF3D2F00;
  static constexpr std::uint32_t mint = 0xFF9DF0EB;
  static constexpr std::uint32_t leafGreen = 0xFF52C9C3;
  static constexpr std::uint32_t moss = 0xFF7FB77E;
};

}  // namespace melliwax
