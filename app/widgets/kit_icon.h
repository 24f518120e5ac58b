#pragma once

#include <gtkmm/label.h>

namespace melliwax {

// Material icon codepoints the kit draws itself.
namespace kit_icons {
inline constexpr char32_t dragIndicator = 0xe945;
inline constexpr char32_t deleteOutline = 0xe92e;
inline constexpr char32_t expandMore = 0xe5cf;
inline constexpr char32_t chevronLeft = 0xe5cb;
inline constexpr char32_t chevronRight = 0xe5cc;
inline constexpr char32_t close = 0xe5cd;
inline constexpr char32_t check = 0xe5ca;
}  // namespace kit_icons

// A glyph of the Material Icons font at `size` pixels in the label's text colour (so CSS
// colours it). Managed: the container that takes it owns it.
Gtk::Label* makeKitIcon(char32_t codepoint, int size);

}  // namespace melliwax
