#pragma once

#include <gtkmm/box.h>

namespace melliwax {

// A column of one readable width: it asks for `width` however wide or narrow its content would
// like to be (long wrapping text asks for a lot), and takes less when the window is narrower,
// down to the least its content needs.
class FixedWidthColumn : public Gtk::Box {
 public:
  explicit FixedWidthColumn(int width) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), width_(width) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int width_;
};

}  // namespace melliwax
