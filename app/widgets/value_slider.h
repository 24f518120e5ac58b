#pragma once

#include <gtkmm/scale.h>
#include <pangomm/layout.h>

#include <functional>
#include <string>

namespace melliwax {

// A slider over whole numbers from `minimum` to `maximum`, one step per integer. While it is
// dragged or focused a bubble above the knob shows the value as `format` writes it; the bubble
// is drawn over whatever lies above the slider and takes no room in the layout.
// signalChanged follows every step; signalCommitted fires when the value is let go (pointer
// released, or a key step).
class ValueSlider : public Gtk::Scale {
 public:
  ValueSlider(int minimum, int maximum, int initial, std::function<std::string(int)> format);

  int value() const;
  void setValue(int value);
  bool bubbleShown() const { return bubbleShown_; }
  // Where the bubble is drawn, in the slider's coordinates; above the slider's own area.
  Gdk::Rectangle bubbleArea();

  sigc::signal<void(int)>& signalChanged() { return changed_; }
  sigc::signal<void(int)>& signalCommitted() { return committed_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Bubble {
    Glib::RefPtr<Pango::Layout> text;
    Gdk::Rectangle area;
    int textLeft = 0;  // where the text starts inside `area`
    int textTop = 0;
  };

  // The bubble lays itself out with the style of the slider's "kit-slider-bubble" class; `style`
  // must have been saved with that class added.
  Bubble layoutBubble(const Glib::RefPtr<Gtk::StyleContext>& style);
  void setBubble(bool shown);

  std::function<std::string(int)> format_;
  int last_;
  bool pressed_ = false;
  bool updating_ = false;
  bool bubbleShown_ = false;
  sigc::signal<void(int)> changed_;
  sigc::signal<void(int)> committed_;
};

}  // namespace melliwax
