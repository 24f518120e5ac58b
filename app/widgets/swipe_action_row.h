#pragma once

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

#include "widgets/frame_animation.h"

namespace melliwax {

struct SwipeAction {
  std::string label{};
  char32_t icon = 0;
  std::function<void()> run{};
};

// Wraps a row so that swiping it towards the start side reveals an action over 30 % of its
// width at the end side (red, icon and label); in right-to-left text both sides swap. Pressing the action
// closes the swipe and runs it. The action is also reachable with Tab, so the keyboard can use it without
// swiping.
class SwipeActionRow : public Gtk::Overlay {
 public:
  // `content` must be managed and opaque (it covers the action while closed).
  SwipeActionRow(Gtk::Widget& content, SwipeAction action);

  bool isOpen() const { return offset_ > 0; }
  // How much of the action shows, in pixels.
  double revealedWidth() const { return offset_; }
  void open();
  void close();
  Gtk::Button& actionButton() { return button_; }

  static constexpr double kActionFraction = 0.3;

 protected:
  // The row is as big as its content (an overlay alone would size by the empty background).
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  double actionWidth() const;
  void settle(double to);
  void setOffset(double offset);

  Gtk::Widget& content_;
  SwipeAction action_;
  Gtk::EventBox background_;
  Gtk::Button button_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  FrameAnimation animation_{*this};
  double offset_ = 0;
  double startOffset_ = 0;
  bool swiping_ = false;
};

}  // namespace melliwax
