/*
 * Makes a managed label, owned by the container it is added to, that shows one code point in the
 * Material Icons font.
 */
#include "widgets/kit_icon.h"

#include <glibmm/ustring.h>

namespace melliwax {

Gtk::Label* makeKitIcon(char32_t codepoint, int size) {
  auto* label = Gtk::manage(new Gtk::Label());
  const Glib::ustring glyph(1, static_cast<gunichar>(codepoint));
  // Pango markup counts sizes in 1024ths of a point, so 24 becomes 24576.
  label->set_markup(Glib::ustring::compose("<span font_family=\"Material Icons\" size=\"%1\">%2</span>",
                                           size * PANGO_SCALE, glyph));
  label->get_style_context()->add_class("kit-icon");
  return label;
}

}  // namespace melliwax
