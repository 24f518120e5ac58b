#pragma once

#include <gtkmm/scale.h>
#include <pangomm/layout.h>

#include <functional>
#include <string>

namespace melliwax {

// A slider over whole numbers from `minimum` to `maximum`, one step per integer. While it is
// dragged, or worked with the keyboard, a bubble above the knob shows the value as `format`
// writes it; the slider keeps room above its track for the bubble (its top margin), so the
// bubble never covers what lies above.
// signalChanged follows every step; signalCommitted fires when the value is let go (pointer
// released, or a key step).
// Inside a scrolling container the mouse wheel scrolls the container unless the slider has the
// keyboard: scrolling past a slider must not change its value.
class ValueSlider : public Gtk::Scale {
 public:
  ValueSlider(int minimum, int maximum, int initial, std::function<std::string(int)> format);

  int value() const;
  void setValue(int value);
  bool bubbleShown() const { return bubbleShown_; }
  // Where the bubble is drawn, in the slider's coordinates; above the slider's own area, within
  // its top margin.
  Gdk::Rectangle bubbleArea();
  // Where the bubble's text is drawn, in the slider's coordinates.
  Gdk::Rectangle bubbleTextArea();

  sigc::signal<void(int)>& signalChanged() { return changed_; }
  sigc::signal<void(int)>& signalCommitted() { return committed_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_style_updated() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  struct Bubble {
    Glib::RefPtr<Pango::Layout> text;
    Gdk::Rectangle area;
    Gdk::Rectangle textArea;
    int marginBottom = 0;  // its distance from the top of the track
  };

  // The bubble lays itself out with the style of the slider's "kit-slider-bubble" class.
  Bubble layoutBubble();
  // The room above the allocation the bubble needs, beyond the slider's own top padding.
  int bubbleRoom();
  void updateBubble();
  bool insideScroller() const;

  std::function<std::string(int)> format_;
  int last_;
  bool pressed_ = false;
  // The keyboard moved the slider or brought focus to it; the bubble shows until focus leaves.
  bool keyboard_ = false;
  bool updating_ = false;
  bool bubbleShown_ = false;
  sigc::signal<void(int)> changed_;
  sigc::signal<void(int)> committed_;
};

}  // namespace melliwax
