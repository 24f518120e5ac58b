#pragma once

#include <array>
#include <string>
#include <string_view>

namespace melliwax {

// An icon of the Material icon set: its name and its codepoint in the Material Icons font.
struct GardenIcon {
  std::string_view name;
  char32_t codepoint = 0;

  bool operator==(const GardenIcon& other) const = default;
};

// The icons a garden can wear, in the order the garden editor offers them, and the keys
// stored for them in `icon_key` (the icon's name).
struct GardenIcons {
  static const std::array<GardenIcon, 18>& all();
  // "yard": the default garden's icon and the stand-in for any unknown key. Not in the table.
  static const GardenIcon& fallback();

  // The key of an icon of the table; "yard" for any other icon.
  static std::string keyOf(const GardenIcon& icon);
  // The icon of a key of the table; the "yard" icon for any other key (also "yard" itself).
  static const GardenIcon& fromKey(std::string_view key);
};

}  // namespace melliwax
