#pragma once

#include <functional>

namespace melliwax {

class PreferencesStore;
class StatsRepository;

// Whether the first-harvest prompt is due now: nobody is signed in, it has never been shown,
// and the current user has exactly one completed focus interval. When it is due it is marked
// shown before anything else happens, so a refused or dismissed prompt never returns. Errors
// of the count or the flag write go to the caller.
bool takeFirstHarvestPromptTurn(bool signedIn, PreferencesStore& preferences, StatsRepository& stats);

// The focus engine's hook at the end of an interval whose break does not start by itself: runs
// what the screens installed with setFirstHarvestPromptPresenter, and nothing before that.
void maybeShowFirstHarvestPrompt();

// Installed by the screens: shows the prompt over the screen on show when it is due.
void setFirstHarvestPromptPresenter(std::function<void()> presenter);

}  // namespace melliwax
