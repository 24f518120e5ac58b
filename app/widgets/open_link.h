#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace melliwax {

// Opens a web address in the user's browser (openExternalUrl); when it cannot be opened, a
// short message says so at the bottom of the window that holds `context`.
void openLink(Gtk::Widget& context, const std::string& url);

}  // namespace melliwax
