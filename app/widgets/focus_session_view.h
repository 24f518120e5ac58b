#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "widgets/app_icons.h"
#include "widgets/countdown_label.h"
#include "widgets/frosted_glass.h"
#include "widgets/glass_icon_button.h"
#include "widgets/glow_backdrop.h"
#include "widgets/slide_to_confirm.h"

namespace melliwax {

class SvgPicture;

// What the focus page shows; the page hands over a fresh copy on every change.
struct FocusViewState {
  bool running = false;
  bool completed = false;
  bool soundOff = true;
  bool showStartBreak = false;
  bool paused = false;
  // The two-second wing animation runs.
  bool wingsFlapping = false;
  std::string timeText;   // "24:59"
  std::string pauseText;  // "1:59"
};

struct FocusViewActions {
  std::function<void()> toggle;
  std::function<void()> startBreak;
  std::function<void()> exit;
  std::function<void()> sound;
};

// The working bee: while it flaps, its wings up and down in turn, one picture per beat. The
// focus view beats it with every new second of the countdown, so wings and digits change in
// one frame instead of two. With the desktop's animations off it holds the first picture
// (wings up) instead.
class WorkingBee : public Gtk::DrawingArea {
 public:
  static constexpr int side = 160;

  WorkingBee();

  // Starting to flap shows the wings up.
  void setFlapping(bool flapping);
  // The other picture, while the wings move.
  void beat();
  bool flapping() const { return flapping_; }
  bool wingsMoving() const { return flapping_ && animated_; }
  // The picture on show: "icons/working.svg" or "icons/working_pause.svg".
  const std::string& asset() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::shared_ptr<const SvgPicture> wingsUp_;
  std::shared_ptr<const SvgPicture> wingsDown_;
  bool flapping_ = false;
  bool animated_ = false;
  bool firstHalf_ = false;
};

// A bar of the focus view with an icon and a label on frosted glass (the pause button).
class GlassBarButton : public Gtk::Button {
 public:
  GlassBarButton();

  void setContent(char32_t icon, const std::string& label);
  void setBackdrop(Gtk::Widget* backdrop) { glass_.setBackdrop(backdrop); }
  std::string label() const { return label_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  FrostedGlass glass_{*this};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  IconView icon_{AppIcons::pause, 22};
  Gtk::Label label_;
};

// The distraction-free look of a running focus interval on a warm dark backdrop: the sound
// button, the working bee, the big countdown, the pause button with the pause line, the
// "Start Break" button after completion and the "Slide to Exit" control at the bottom.
class FocusSessionView : public Gtk::Overlay {
 public:
  explicit FocusSessionView(FocusViewActions actions);

  void update(const FocusViewState& state);
  const FocusViewState& state() const { return state_; }

  GlassIconButton& soundButton() { return soundButton_; }
  WorkingBee& bee() { return bee_; }
  CountdownLabel& timeLabel() { return time_; }
  GlassBarButton& pauseButton() { return pauseButton_; }
  Gtk::Label& pauseLine() { return pauseLine_; }
  Gtk::Button& startBreakButton() { return startBreak_; }
  Gtk::Label& startBreakLabel() { return startBreakLabel_; }
  SlideToConfirm& exitSlider() { return exitSlider_; }

 private:
  void buildStartBreakButton();

  FocusViewActions actions_;
  FocusViewState state_;

  GlowBackdrop backdrop_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  GlassIconButton soundButton_;
  std::string soundName_;
  WorkingBee bee_;
  CountdownLabel time_;
  GlassBarButton pauseButton_;
  Gtk::Label pauseLine_;
  Gtk::Button startBreak_;
  Gtk::Box startBreakRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  IconView startBreakIcon_{AppIcons::selfImprovement, 22};
  Gtk::Label startBreakLabel_;
  SlideToConfirm exitSlider_;
  bool breakTakesKeyboard_ = false;
};

}  // namespace melliwax
