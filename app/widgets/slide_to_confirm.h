#pragma once

#include <functional>
#include <string>

#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include "widgets/frame_animation.h"
#include "widgets/frosted_glass.h"

namespace melliwax {

// A confirmation that takes a deliberate gesture: the knob has to be dragged to the end of the
// track (or walked there with the Right arrow key) before `onConfirmed` runs. Released short
// of the end, the knob springs back; once confirmed it stays at the end with a check mark and
// never fires again.
class SlideToConfirm : public Gtk::DrawingArea {
 public:
  struct Geometry {
    double height = 56;
    double knobSize = 46;
    double padding = 6;
  };

  SlideToConfirm(std::function<void()> onConfirmed, const std::string& label, char32_t icon,
                 Geometry geometry);
  SlideToConfirm(std::function<void()> onConfirmed, const std::string& label, char32_t icon)
      : SlideToConfirm(std::move(onConfirmed), label, icon, Geometry{}) {}

  // The widget the frosted track blurs (drawn behind this control, without children).
  void setBackdrop(Gtk::Widget* backdrop) { glass_.setBackdrop(backdrop); }

  void setLabel(const std::string& label);
  const std::string& label() const { return label_; }

  bool confirmed() const { return confirmed_; }
  bool dragging() const { return dragging_; }
  // The knob's left edge while dragging.
  double position() const { return position_; }
  // How far the knob can move; at least 1.
  double travel() const;
  // The knob's left edge at the end of the track.
  double endPosition() const { return travel() + geometry_.padding; }
  // Where the knob is drawn now (it may be on its way back).
  double knobLeft() const { return knobLeft_; }

 protected:
  void on_realize() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  void dragBegin();
  void dragUpdate(double offsetX);
  void moveBy(double dx);
  void settle();
  void placeKnob(bool animated);
  void drawKnob(const Cairo::RefPtr<Cairo::Context>& cr, double left, double top);

  std::function<void()> onConfirmed_;
  std::string label_;
  char32_t icon_;
  Geometry geometry_;
  FrostedGlass glass_{*this};
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  FrameAnimation knobAnimation_{*this};

  bool dragging_ = false;
  double position_ = 0;
  bool confirmed_ = false;
  double lastOffsetX_ = 0;
  double knobLeft_;
};

}  // namespace melliwax
