#pragma once

#include <array>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/widget.h>

namespace melliwax {

// The frosted-glass pill of the focus view's bars (pause button, slide-to-exit track): the
// backdrop seen through it blurred with a radius of 12, a 10 % white fill and a 25 % white
// rim, ends fully rounded. The backdrop is a widget without children drawn behind the owner;
// its blurred copy is kept until the owner moves or either changes size.
class FrostedGlass {
 public:
  explicit FrostedGlass(Gtk::Widget& owner) : owner_(owner) {}

  void setBackdrop(Gtk::Widget* backdrop);
  // Paints the pill over the owner's allocation.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr);

 private:
  Cairo::RefPtr<Cairo::ImageSurface> blurredBackdrop();

  Gtk::Widget& owner_;
  Gtk::Widget* backdrop_ = nullptr;
  Cairo::RefPtr<Cairo::ImageSurface> blurred_;
  std::array<int, 6> blurredFor_{};
};

// A rounded-rectangle path with fully rounded ends.
void pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height);

}  // namespace melliwax
