#pragma once

#include <cstdint>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "pages/window_lifecycle.h"
#include "services/break_session_engine.h"
#include "utils/observable.h"
#include "widgets/countdown_label.h"
#include "widgets/glass_icon_button.h"
#include "widgets/glow_backdrop.h"
#include "widgets/svg_picture.h"

namespace melliwax {

// A short or long break after a focus interval, counted down full-screen on a dark green
// backdrop. It closes itself when the time is up; the close button (or Escape) ends it early.
class BreakSessionPage : public Gtk::Overlay {
 public:
  BreakSessionPage(bool longBreak, std::int64_t minutes,
                   BreakSessionServices services = BreakSessionServices::shared());
  ~BreakSessionPage() override;

  const BreakSessionEngine& engine() const { return engine_; }
  CountdownLabel& timeLabel() { return time_; }
  GlassIconButton& closeButton() { return closeButton_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void refresh();
  void close();

  BreakSessionEngine engine_;
  GlowBackdrop backdrop_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  SvgPictureView picture_;
  CountdownLabel time_;
  GlassIconButton closeButton_;
  bool closing_ = false;
  ConnectionSet connections_;
  WindowLifecycle lifecycle_;
};

}  // namespace melliwax
