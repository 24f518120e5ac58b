#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "services/analytics_service.h"
#include "services/garden_repository.h"
#include "services/onboarding_store.h"
#include "services/timer_settings_store.h"
#include "utils/observable.h"
#include "widgets/fixed_width_column.h"
#include "widgets/svg_picture.h"

namespace melliwax {

// The first-start page: the metaphor in two sentences, a starting focus length of 15 or 25
// minutes, and "Start foraging", which stores the length, plants a starter flower and marks
// onboarding done (the gate then shows the navigation shell).
class OnboardingPage : public Gtk::ScrolledWindow {
 public:
  struct Services {
    TimerSettingsStore& settings;
    GardenRepository& gardens;
    AnalyticsService& analytics;
    OnboardingStore& onboarding;
  };

  OnboardingPage();
  explicit OnboardingPage(Services services);
  ~OnboardingPage() override;

  int selectedMinutes() const { return selectedMinutes_; }
  bool busy() const { return busy_; }

  Gtk::Button& optionButton(int minutes) { return minutes == 15 ? option15_ : option25_; }
  Gtk::Button& startButton() { return start_; }
  Gtk::Widget& column() { return column_; }

  // The column's width where the window leaves room for it, and the height of the tiles and of
  // the start button.
  static constexpr int kColumnWidth = 420;
  static constexpr int kControlHeight = 52;

 private:
  void build();
  void relabel();
  void select(int minutes);
  void start();

  Services services_;
  int selectedMinutes_ = 25;
  bool busy_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ConnectionSet connections_;

  FixedWidthColumn column_{kColumnWidth};
  SvgPictureView picture_{"icons/pomodo_default.svg", 160, 160};
  Gtk::Label title_;
  Gtk::Label text_;
  Gtk::Label subtitle_;
  Gtk::Box options_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Button option15_;
  Gtk::Button option25_;
  Gtk::Button start_;
};

}  // namespace melliwax
