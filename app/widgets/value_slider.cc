#include "widgets/value_slider.h"

#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

namespace melliwax {

namespace {
constexpr const char* kBubbleClass = "kit-slider-bubble";
}

ValueSlider::ValueSlider(int minimum, int maximum, int initial, std::function<std::string(int)> format)
    : Gtk::Scale(Gtk::Adjustment::create(initial, minimum, maximum, 1, 1, 0), Gtk::ORIENTATION_HORIZONTAL),
      format_(std::move(format)),
      last_(initial) {
  get_style_context()->add_class("kit-slider");
  set_digits(0);
  set_round_digits(0);
  // The scale's own value label would take room above the track; the bubble is drawn instead.
  set_draw_value(false);
  set_has_origin(true);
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

Gdk::Rectangle ValueSlider::bubbleArea() {
  auto style = get_style_context();
  style->context_save();
  style->add_class(kBubbleClass);
  const Gdk::Rectangle area = layoutBubble(style).area;
  style->context_restore();
  return area;
}

ValueSlider::Bubble ValueSlider::layoutBubble(const Glib::RefPtr<Gtk::StyleContext>& style) {
  const Gtk::StateFlags state = style->get_state();
  Bubble bubble;
  bubble.text = create_pango_layout(format_(value()));
  bubble.text->set_font_description(style->get_font(state));
  int textWidth = 0;
  int textHeight = 0;
  bubble.text->get_pixel_size(textWidth, textHeight);

  const Gtk::Border padding = style->get_padding(state);
  const Gtk::Border border = style->get_border(state);
  bubble.textLeft = padding.get_left() + border.get_left();
  bubble.textTop = padding.get_top() + border.get_top();
  const int width = textWidth + bubble.textLeft + padding.get_right() + border.get_right();
  const int height = textHeight + bubble.textTop + padding.get_bottom() + border.get_bottom();

  // Centred over the knob, kept within the slider's width; the bottom margin is the distance
  // from the top of the track, which leaves the knob clear.
  int knobStart = 0;
  int knobEnd = 0;
  get_slider_range(knobStart, knobEnd);
  const int x = std::clamp((knobStart + knobEnd - width) / 2, 0, std::max(0, get_allocated_width() - width));
  const int y = get_range_rect().get_y() - style->get_margin(state).get_bottom() - height;
  bubble.area = Gdk::Rectangle(x, y, width, height);
  return bubble;
}

void ValueSlider::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Scale::on_size_allocate(allocation);
  // The bubble takes no room in the layout; the slider draws it over what lies above, so its
  // drawing area reaches up that far whether the bubble shows or not.
  const Gdk::Rectangle bubble = bubbleArea();
  Gtk::Allocation clip = get_clip();
  clip.join(Gdk::Rectangle(allocation.get_x(), allocation.get_y() + bubble.get_y(),
                           std::max(allocation.get_width(), bubble.get_width()), bubble.get_height()));
  set_clip(clip);
}

bool ValueSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Scale::on_draw(cr);
  if (!bubbleShown_) return false;
  auto style = get_style_context();
  style->context_save();
  style->add_class(kBubbleClass);
  const Bubble bubble = layoutBubble(style);
  const Gdk::Rectangle& area = bubble.area;
  style->render_background(cr, area.get_x(), area.get_y(), area.get_width(), area.get_height());
  style->render_frame(cr, area.get_x(), area.get_y(), area.get_width(), area.get_height());
  style->render_layout(cr, area.get_x() + bubble.textLeft, area.get_y() + bubble.textTop, bubble.text);
  style->context_restore();
  return false;
}

void ValueSlider::setBubble(bool shown) {
  if (shown == bubbleShown_) return;
  bubbleShown_ = shown;
  queue_draw();
}

}  // namespace melliwax
