#include "widgets/value_slider.h"

#include <gtkmm/adjustment.h>

#include <cmath>

namespace melliwax {

ValueSlider::ValueSlider(int minimum, int maximum, int initial, std::function<std::string(int)> format)
    : Gtk::Scale(Gtk::Adjustment::create(initial, minimum, maximum, 1, 1, 0), Gtk::ORIENTATION_HORIZONTAL),
      format_(std::move(format)),
      last_(initial) {
  get_style_context()->add_class("kit-slider");
  set_digits(0);
  set_round_digits(0);
  set_draw_value(true);
  set_value_pos(Gtk::POS_TOP);
  set_has_origin(true);
  setBubble(false);
  signal_format_value().connect(
      [this](double raw) { return Glib::ustring(format_(static_cast<int>(std::lround(raw)))); }, false);
  signal_value_changed().connect([this] {
    const int now = this->value();
    if (updating_ || now == last_) return;
    last_ = now;
    changed_.emit(now);
    if (!pressed_) committed_.emit(now);
  });
  signal_button_press_event().connect(
      [this](GdkEventButton*) {
        pressed_ = true;
        setBubble(true);
        return false;
      },
      false);
  signal_button_release_event().connect(
      [this](GdkEventButton*) {
        pressed_ = false;
        if (!has_focus()) setBubble(false);
        committed_.emit(this->value());
        return false;
      },
      false);
  signal_focus_in_event().connect([this](GdkEventFocus*) {
    setBubble(true);
    return false;
  });
  signal_focus_out_event().connect([this](GdkEventFocus*) {
    setBubble(pressed_);
    return false;
  });
}

int ValueSlider::value() const { return static_cast<int>(std::lround(get_value())); }

void ValueSlider::setValue(int value) {
  updating_ = true;
  set_value(value);
  last_ = this->value();
  updating_ = false;
}

void ValueSlider::setBubble(bool shown) {
  // The bubble keeps its space while hidden, so the track does not jump.
  if (shown) {
    get_style_context()->remove_class("bubble-hidden");
  } else {
    get_style_context()->add_class("bubble-hidden");
  }
}

}  // namespace melliwax
