#pragma once

#include <gtk/gtk.h>

#include "utils/startup_error_message.h"

namespace melliwax {

// A plain window saying that start-up failed, why, and what to do, with a Quit button.
// Quitting (or closing it) ends the process with exit status 1.
GtkWidget* showStartupErrorWindow(const StartupErrorMessage& message);

}  // namespace melliwax
