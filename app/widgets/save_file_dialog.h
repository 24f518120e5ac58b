#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>

namespace melliwax {

// Asks, through the desktop's own file chooser, where to save a file. `onChosen` gets the
// chosen path, or nothing when the user cancelled. Overwriting asks for confirmation.
void showSaveFileDialog(Gtk::Widget& context, const std::string& title, const std::string& suggestedName,
                        std::function<void(std::optional<std::string>)> onChosen);

}  // namespace melliwax
