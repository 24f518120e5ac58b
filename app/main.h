#pragma once

#include <string>
#include <vector>

typedef struct _MwAppView MwAppView;

namespace melliwax {

// Entry point of the application logic, called once by the engine view after the runner has
// registered its plug-ins. Runs the start-up sequence and mounts the application root.
void appMain(MwAppView* view, std::vector<std::string> arguments);

// The command-line arguments after the program name, as the runner handed them on.
const std::vector<std::string>& entryArguments();

}  // namespace melliwax
