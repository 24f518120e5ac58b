/*
 * Holds one child, either the onboarding page or the shell, and swaps it when the completed flag
 * changes. The constructor builds the first child at once; later changes go through an idle
 * callback that ends in the same rebuild.
 */
#include "onboarding_gate.h"

#include <glibmm/main.h>

#include "app_shell.h"
#include "pages/onboarding_page.h"

namespace melliwax {

OnboardingGate::OnboardingGate(std::optional<ActiveFocusSession> resumable)
    : OnboardingGate(
          std::move(resumable), OnboardingStore::instance(),
          [] { return std::make_unique<OnboardingPage>(); },
          [](const std::optional<ActiveFocusSession>& session) {
            return std::make_unique<AppShell>(session);
          }) {}

OnboardingGate::OnboardingGate(std::optional<ActiveFocusSession> resumable, OnboardingStore& onboarding,
                               PageFactory onboardingPage, ShellFactory shell)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      resumable_(std::move(resumable)),
      onboarding_(onboarding),
      onboardingPage_(std::move(onboardingPage)),
      shell_(std::move(shell)) {
  rebuild();
  // The flag turns while the onboarding page is still running its handler, so the page is
  // replaced from the main loop.
  connections_ += onboarding_.completed().signalChanged().connect([this](const bool&) {
    // The callback holds its own reference to the flag, so it can still read it after the gate is
    // gone; the destructor sets it to false.
    const auto alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
      if (*alive) rebuild();
    });
  });
}

OnboardingGate::~OnboardingGate() { *alive_ = false; }

void OnboardingGate::rebuild() {
  // resumable_ is not cleared here, so a gate started with a session to resume keeps the shell
  // whatever the flag says.
  const bool onboarding = !onboarding_.completed().value() && !resumable_;
  // The content_ check lets the first call through, when showsOnboarding_ does not describe a
  // child yet.
  if (content_ && onboarding == showsOnboarding_) return;
  // The old child leaves the box before content_ is reassigned, which destroys it.
  if (content_) remove(*content_);
  showsOnboarding_ = onboarding;
  content_ = onboarding ? onboardingPage_() : shell_(resumable_);
  content_->show();
  pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace melliwax
