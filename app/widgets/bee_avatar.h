#pragma once

#include <gtkmm/drawingarea.h>

namespace melliwax {

// The round bee avatar: a diagonal honey-paper gradient with the bee picture at 86 % of the size.
// The light scheme adds a thin rim and a soft shadow, drawn outside the circle.
class BeeAvatar : public Gtk::DrawingArea {
 public:
  explicit BeeAvatar(int size);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int size_;
};

}  // namespace melliwax
