#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>

#include "theme/garden_icons.h"

namespace melliwax {

// A garden's icon in a filled circle of `diameter`, the glyph at half of it.
class GardenIconCircle : public Gtk::DrawingArea {
 public:
  explicit GardenIconCircle(int diameter);

  void show(const GardenIcon& icon, std::uint32_t iconColor, std::uint32_t background);
  const GardenIcon& icon() const { return icon_; }
  std::uint32_t iconColor() const { return iconColor_; }
  std::uint32_t background() const { return background_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int diameter_;
  GardenIcon icon_ = GardenIcons::fallback();
  std::uint32_t iconColor_ = 0;
  std::uint32_t background_ = 0;
};

// `argb` with its alpha byte set to `opacity` (0..1) rounded to the nearest step of 255.
std::uint32_t withOpacity(std::uint32_t argb, double opacity);

}  // namespace melliwax
