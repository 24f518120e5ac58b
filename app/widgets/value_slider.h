#pragma once

#include <gtkmm/scale.h>

#include <functional>
#include <string>

namespace melliwax {

// A slider over whole numbers from `minimum` to `maximum`, one step per integer. While it is
// dragged or focused a bubble above the knob shows the value as `format` writes it.
// signalChanged follows every step; signalCommitted fires when the value is let go (pointer
// released, or a key step).
class ValueSlider : public Gtk::Scale {
 public:
  ValueSlider(int minimum, int maximum, int initial, std::function<std::string(int)> format);

  int value() const;
  void setValue(int value);

  sigc::signal<void(int)>& signalChanged() { return changed_; }
  sigc::signal<void(int)>& signalCommitted() { return committed_; }

 private:
  void setBubble(bool shown);

  std::function<std::string(int)> format_;
  int last_;
  bool pressed_ = false;
  bool updating_ = false;
  sigc::signal<void(int)> changed_;
  sigc::signal<void(int)> committed_;
};

}  // namespace melliwax
