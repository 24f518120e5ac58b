#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace melliwax {

// Opens a web address in the user's browser, never inside the program. An address that does
// not parse as an absolute http or https address, a launcher that throws and a launcher that
// reports failure all end in the same short message at the bottom of the window.
void openExternalUrl(Gtk::Widget& context, const std::string& url);

}  // namespace melliwax
