#pragma once

namespace melliwax {

// Invites a signed-out user to sign in after the very first completed focus interval. The
// prompt needs the sign-in screens; while the program has none this does nothing.
void maybeShowFirstHarvestPrompt();

}  // namespace melliwax
