#pragma once

#include <functional>
#include <string>

#include <gtkmm/button.h>

#include "widgets/frosted_glass.h"

namespace melliwax {

// A 46 x 46 round translucent icon button for the full-screen focus and break views: it shows a
// blurred copy of what is drawn behind it (its parent, or the backdrop set), a white 12 % fill, a
// white 28 % rim and the icon. A click gives a light haptic tap, then runs the action. It draws
// all of itself, so it is the circle's size whatever padding the stylesheet gives buttons.
class GlassIconButton : public Gtk::Button {
 public:
  static constexpr int side = 46;

  GlassIconButton(char32_t icon, const std::string& accessibleName, std::function<void()> action);

  void setIcon(char32_t icon);
  // The widget whose drawing shows through (default: the parent).
  void setBackdrop(Gtk::Widget* backdrop);
  // The light haptic tap before the action (HapticService).
  void setHaptic(std::function<void()> haptic);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_clicked() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void drawBackdrop(const Cairo::RefPtr<Cairo::Context>& cr);

  char32_t icon_;
  std::function<void()> action_;
  std::function<void()> haptic_;
  // The blurred copy of a backdrop set; without one the parent is captured at every paint.
  BackdropBlur blur_{*this};
  bool capturing_ = false;
};

}  // namespace melliwax
