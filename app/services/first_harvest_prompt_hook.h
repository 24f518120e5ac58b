#pragma once

namespace melliwax {

// Invites a signed-out user to sign in after the very first completed focus interval. The
// prompt arrives with the sign-in screens in a later issue; until then this does nothing.
void maybeShowFirstHarvestPrompt();

}  // namespace melliwax
