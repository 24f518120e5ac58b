#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace melliwax {

// The confirmations before deleting a flower or a garden, over the page that holds
// `context`. `done` gets true only for "Delete"; "Cancel" and dismissing give false.
void confirmDeleteFlower(Gtk::Widget& context, const std::string& title, std::function<void(bool)> done);
void confirmDeleteGarden(Gtk::Widget& context, const std::string& name, std::function<void(bool)> done);

}  // namespace melliwax
