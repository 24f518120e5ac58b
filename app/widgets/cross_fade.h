#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <chrono>

#include "widgets/frame_animation.h"

namespace melliwax {

// Holds a widget and softens a sudden change of its whole look (a theme switch): `capture`
// takes a picture of the content as it is now and lays it over the content, then fades the
// picture out, so the old look melts into the new one. Clicks go through to the content.
class CrossFade : public Gtk::Overlay {
 public:
  // `content` stays owned by the caller and must outlive the cross-fade's use of it.
  explicit CrossFade(Gtk::Widget& content);

  // Call just before the look changes. Does nothing while the content is not on screen or the
  // desktop has animations turned off.
  void capture(std::chrono::milliseconds duration);
  bool fading() const { return cover_.get_visible(); }

 private:
  bool drawCover(const Cairo::RefPtr<Cairo::Context>& cr);
  void endFade();

  Gtk::Widget& content_;
  Gtk::DrawingArea cover_;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  double opacity_ = 0;
  FrameAnimation animation_{*this};
};

}  // namespace melliwax
