#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace melliwax {

class AnalyticsService;
class Navigator;
class PreferencesStore;
class StatsRepository;
class UserStore;

// Opens the sign-in screens over `context`; `done` runs when they are closed.
using ShowLoginPage = std::function<void(Gtk::Widget& context, std::function<void()> done)>;

struct FirstHarvestPromptServices {
  UserStore& users;
  PreferencesStore& preferences;
  StatsRepository& stats;
  AnalyticsService& analytics;
  ShowLoginPage showLoginPage;

  // The shared stores; sign-in goes to `showLoginPage`.
  static FirstHarvestPromptServices shared(ShowLoginPage showLoginPage);
};

// Invites a signed-out user to sign in, over `screen`, right after the very first completed
// focus interval; at most once per installation. `done` runs when the prompt and a sign-in it
// led to are over, or at once when it is not due. Errors of the count or the flag write go to
// the caller.
void maybeShowFirstHarvestPrompt(Gtk::Widget& screen, const FirstHarvestPromptServices& services,
                                 std::function<void()> done = {});

// The dialog alone: `answer` gets true for "Sign in to keep it", false for "Not now" and for a
// dismissal.
void showFirstHarvestPromptDialog(Gtk::Widget& context, std::function<void(bool)> answer);

// Points the focus engine's hook at the prompt over the top page of `navigator`, which must
// outlive the hook (the application root's, for the rest of the process).
void installFirstHarvestPrompt(Navigator& navigator, FirstHarvestPromptServices services);

}  // namespace melliwax
