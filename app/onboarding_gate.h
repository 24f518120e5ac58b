#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "services/active_focus_store.h"
#include "services/onboarding_store.h"
#include "utils/observable.h"

namespace melliwax {

// Shows the onboarding page while onboarding is not done and no focus interval is to be
// resumed, and the navigation shell otherwise; switches as soon as the flag changes.
class OnboardingGate : public Gtk::Box {
 public:
  using PageFactory = std::function<std::unique_ptr<Gtk::Widget>()>;
  using ShellFactory = std::function<std::unique_ptr<Gtk::Widget>(const std::optional<ActiveFocusSession>&)>;

  explicit OnboardingGate(std::optional<ActiveFocusSession> resumable);
  OnboardingGate(std::optional<ActiveFocusSession> resumable, OnboardingStore& onboarding,
                 PageFactory onboardingPage, ShellFactory shell);
  ~OnboardingGate() override;

  bool showsOnboarding() const { return showsOnboarding_; }
  Gtk::Widget* content() const { return content_.get(); }

 private:
  void rebuild();

  std::optional<ActiveFocusSession> resumable_;
  OnboardingStore& onboarding_;
  PageFactory onboardingPage_;
  ShellFactory shell_;
  bool showsOnboarding_ = false;
  std::unique_ptr<Gtk::Widget> content_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;
};

}  // namespace melliwax
