/*
 * Maps garden icons to their stored keys and back through one fixed table, with a separate icon
 * for whatever the table does not hold. The returned references point to function-local statics,
 * so callers may keep them.
 */
#include "theme/garden_icons.h"

#include <algorithm>

namespace melliwax {

// The outlined variants share the codepoints of the regular font's icons.
const std::array<GardenIcon, 18>& GardenIcons::all() {
  // The names double as stored keys: after a rename, gardens saved under the old name would show
  // the fallback.
  static const std::array<GardenIcon, 18> icons{{
      {"mail_outline", 0xe0e1},
      {"description_outlined", 0xe873},
      {"menu_book_outlined", 0xea19},
      {"manage_search", 0xf02f},
      {"code", 0xe86f},
      {"forum_outlined", 0xe0bf},
      {"table_chart_outlined", 0xe265},
      {"edit_note", 0xe745},
      {"auto_stories_outlined", 0xe666},
      {"co_present_outlined", 0xeaf0},
      {"translate", 0xe8e2},
      {"edit_outlined", 0xe3c9},
      {"palette_outlined", 0xe40a},
      {"piano", 0xe521},
      {"fact_check_outlined", 0xf0c5},
      {"restaurant_outlined", 0xe56c},
      {"self_improvement", 0xea78},
      {"extension_outlined", 0xe87b},
  }};
  return icons;
}

const GardenIcon& GardenIcons::fallback() {
  static const GardenIcon yard{"yard", 0xf089};
  return yard;
}

std::string GardenIcons::keyOf(const GardenIcon& icon) {
  const auto& icons = all();
  // Compares name and codepoint together, so an icon with a known name but another codepoint also
  // yields "yard".
  const auto found = std::find(icons.begin(), icons.end(), icon);
  return std::string(found == icons.end() ? fallback().name : found->name);
}

const GardenIcon& GardenIcons::fromKey(std::string_view key) {
  const auto& icons = all();
  const auto found =
      std::find_if(icons.begin(), icons.end(), [key](const GardenIcon& icon) { return icon.name == key; });
  return found == icons.end() ? fallback() : *found;
}

}  // namespace melliwax
