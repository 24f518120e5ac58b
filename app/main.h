#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/active_focus_store.h"

typedef struct _MwAppView MwAppView;

namespace melliwax {

// Entry point of the application logic, called once by the engine view after the runner has
// registered its plug-ins. Runs the start-up sequence and mounts the application root.
void appMain(MwAppView* view, std::vector<std::string> arguments);

// The command-line arguments after the program name, as the runner handed them on.
const std::vector<std::string>& entryArguments();

// The focus interval that survived the last run and goes on, as start-up settled it; none
// when there is nothing to resume. The navigation shell resumes it after its first frame.
const std::optional<ActiveFocusSession>& resumableFocusSession();

}  // namespace melliwax
