#pragma once

#include <array>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/widget.h>

namespace melliwax {

// A blurred copy (Gaussian, sigma 12) of what a backdrop widget without children shows behind an
// owner drawn over it. Blurring is the dearest drawing of the full-screen views, and the
// backdrop never changes while the owner stays put, so the copy is kept until the owner moves
// or either changes size.
class BackdropBlur {
 public:
  explicit BackdropBlur(Gtk::Widget& owner) : owner_(owner) {}

  void setBackdrop(Gtk::Widget* backdrop);
  Gtk::Widget* backdrop() const { return backdrop_; }
  // Paints the blurred copy under the owner's allocation; nothing before the backdrop is realized.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr);

 private:
  Cairo::RefPtr<Cairo::ImageSurface> blurred();

  Gtk::Widget& owner_;
  Gtk::Widget* backdrop_ = nullptr;
  Cairo::RefPtr<Cairo::ImageSurface> blurred_;
  std::array<int, 6> blurredFor_{};
};

// The frosted-glass pill of the focus view's bars (pause button, slide-to-exit track): the
// backdrop seen through it blurred with a radius of 12, a 10 % white fill and a 25 % white
// rim, ends fully rounded. The backdrop is a widget without children drawn behind the owner.
class FrostedGlass {
 public:
  explicit FrostedGlass(Gtk::Widget& owner) : owner_(owner), blur_(owner) {}

  void setBackdrop(Gtk::Widget* backdrop);
  // Paints the pill over the owner's allocation.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr);

 private:
  Gtk::Widget& owner_;
  BackdropBlur blur_;
};

// A rounded-rectangle path with fully rounded ends.
void pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width, double height);

}  // namespace melliwax
