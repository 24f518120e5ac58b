#pragma once

#include <gtk/gtk.h>

#include <string>

namespace melliwax {

// A plain window saying that start-up failed and why, with a Quit button. Quitting (or
// closing it) ends the process with exit status 1.
GtkWidget* showStartupErrorWindow(const std::string& step, const std::string& error);

}  // namespace melliwax
