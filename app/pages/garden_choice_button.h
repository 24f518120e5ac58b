#pragma once

#include <cairomm/context.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>

namespace melliwax {

// A round choice of a form (an accent colour, an icon): a flat button whose look is drawn by
// `paint` into a square of the current size, centred in the button. Selecting it only changes
// the look and the accessible state; the form decides what a click means.
class GardenChoiceButton : public Gtk::Button {
 public:
  using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>& cr, double size, bool selected)>;

  GardenChoiceButton(int size, Paint paint);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // Resizes the drawn square (the icon picker's cells follow the available width).
  void setSize(int size);
  int size() const { return size_; }
  // The name a screen reader hears and the tooltip.
  void setName(const Glib::ustring& name);

 private:
  int size_;
  Paint paint_;
  bool selected_ = false;
  Gtk::DrawingArea area_;
};

}  // namespace melliwax
