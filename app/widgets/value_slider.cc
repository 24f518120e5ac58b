#include "widgets/value_slider.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

namespace melliwax {

namespace {

constexpr const char* kBubbleClass = "kit-slider-bubble";

// Adds the bubble's class to a style context while it lives.
class BubbleStyle {
 public:
  explicit BubbleStyle(Glib::RefPtr<Gtk::StyleContext> style) : style_(std::move(style)) {
    style_->context_save();
    style_->add_class(kBubbleClass);
  }
  ~BubbleStyle() { style_->context_restore(); }
  BubbleStyle(const BubbleStyle&) = delete;
  BubbleStyle& operator=(const BubbleStyle&) = delete;

  const Glib::RefPtr<Gtk::StyleContext>& operator->() const { return style_; }
  const Glib::RefPtr<Gtk::StyleContext>& get() const { return style_; }

 private:
  Glib::RefPtr<Gtk::StyleContext> style_;
};

}  // namespace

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
  // Before the scale's own handlers, which take the keyboard on a press: focus that comes with
  // a click is no sign of keyboard use.
  signal_button_press_event().connect(
      [this](GdkEventButton*) {
        pressed_ = true;
        updateBubble();
        return false;
      },
      false);
  signal_button_release_event().connect(
      [this](GdkEventButton*) {
        pressed_ = false;
        keyboard_ = false;
        updateBubble();
        committed_.emit(this->value());
        return false;
      },
      false);
  signal_key_press_event().connect(
      [this](GdkEventKey*) {
        keyboard_ = true;
        updateBubble();
        return false;
      },
      false);
  signal_focus_in_event().connect([this](GdkEventFocus*) {
    if (!pressed_) keyboard_ = true;
    updateBubble();
    return false;
  });
  signal_focus_out_event().connect([this](GdkEventFocus*) {
    keyboard_ = false;
    updateBubble();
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

bool ValueSlider::insideScroller() const {
  for (const Gtk::Widget* widget = get_parent(); widget != nullptr; widget = widget->get_parent()) {
    if (dynamic_cast<const Gtk::ScrolledWindow*>(widget) != nullptr) return true;
  }
  return false;
}

bool ValueSlider::on_scroll_event(GdkEventScroll* event) {
  // Not handled here, the wheel goes on to the scrolling container.
  if (!has_focus() && insideScroller()) return false;
  return Gtk::Scale::on_scroll_event(event);
}

Gdk::Rectangle ValueSlider::bubbleArea() { return layoutBubble().area; }

Gdk::Rectangle ValueSlider::bubbleTextArea() { return layoutBubble().textArea; }

ValueSlider::Bubble ValueSlider::layoutBubble() {
  const BubbleStyle style(get_style_context());
  const Gtk::StateFlags state = style->get_state();
  Bubble bubble;
  bubble.text = create_pango_layout(format_(value()));
  bubble.text->set_font_description(style->get_font(state));
  Pango::Rectangle ink;
  Pango::Rectangle logical;
  bubble.text->get_pixel_extents(ink, logical);

  const Gtk::Border padding = style->get_padding(state);
  const Gtk::Border border = style->get_border(state);
  const int textLeft = padding.get_left() + border.get_left();
  const int textTop = padding.get_top() + border.get_top();
  const int width = logical.get_width() + textLeft + padding.get_right() + border.get_right();
  const int height = logical.get_height() + textTop + padding.get_bottom() + border.get_bottom();
  bubble.marginBottom = style->get_margin(state).get_bottom();

  // Centred over the knob, kept within the slider's width; the bottom margin is the distance
  // from the top of the track, which leaves the knob clear.
  int knobStart = 0;
  int knobEnd = 0;
  get_slider_range(knobStart, knobEnd);
  const int x = std::clamp((knobStart + knobEnd - width) / 2, 0, std::max(0, get_allocated_width() - width));
  const int y = get_range_rect().get_y() - bubble.marginBottom - height;
  bubble.area = Gdk::Rectangle(x, y, width, height);
  bubble.textArea = Gdk::Rectangle(x + textLeft, y + textTop, logical.get_width(), logical.get_height());
  return bubble;
}

int ValueSlider::bubbleRoom() {
  const Bubble bubble = layoutBubble();
  // The track starts below the slider's own padding and border, which take part of the bubble.
  const auto style = get_style_context();
  const Gtk::StateFlags state = style->get_state();
  const int above = style->get_padding(state).get_top() + style->get_border(state).get_top();
  return std::max(0, bubble.area.get_height() + bubble.marginBottom - above);
}

void ValueSlider::on_style_updated() {
  Gtk::Scale::on_style_updated();
  set_margin_top(bubbleRoom());
}

void ValueSlider::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Scale::on_size_allocate(allocation);
  // The bubble is drawn in the room kept above the slider: its drawing area reaches up that
  // far, and as wide as the bubble for a slider narrower than it.
  const Gdk::Rectangle bubble = bubbleArea();
  Gtk::Allocation clip = get_clip();
  clip.join(Gdk::Rectangle(allocation.get_x(), allocation.get_y() + bubble.get_y(),
                           std::max(allocation.get_width(), bubble.get_width()), bubble.get_height()));
  set_clip(clip);
}

bool ValueSlider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Scale::on_draw(cr);
  if (!bubbleShown_) return false;
  const Bubble bubble = layoutBubble();
  const BubbleStyle style(get_style_context());
  const Gdk::Rectangle& area = bubble.area;
  style->render_background(cr, area.get_x(), area.get_y(), area.get_width(), area.get_height());
  style->render_frame(cr, area.get_x(), area.get_y(), area.get_width(), area.get_height());
  style->render_layout(cr, bubble.textArea.get_x(), bubble.textArea.get_y(), bubble.text);
  return false;
}

void ValueSlider::updateBubble() {
  const bool shown = pressed_ || keyboard_;
  if (shown == bubbleShown_) return;
  bubbleShown_ = shown;
  queue_draw();
}

}  // namespace melliwax
