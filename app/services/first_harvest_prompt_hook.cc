#include "services/first_harvest_prompt_hook.h"

namespace melliwax {

void maybeShowFirstHarvestPrompt() {}

}  // namespace melliwax
