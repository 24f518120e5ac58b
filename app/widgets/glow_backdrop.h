#pragma once

#include <cstdint>
#include <vector>

#include <gtkmm/drawingarea.h>

namespace melliwax {

// A soft radial glow of a backdrop: centre and radius as fractions of the backdrop (the
// radius of its larger side), fading from `opacity` at the centre to nothing at the rim.
struct Glow {
  double x;
  double y;
  double radius;
  std::uint32_t argb;
  double opacity;
};

// A full-window backdrop: one flat colour under a few soft glows.
class GlowBackdrop : public Gtk::DrawingArea {
 public:
  GlowBackdrop(std::uint32_t base, std::vector<Glow> glows);

  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, std::uint32_t base,
                    const std::vector<Glow>& glows);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::uint32_t base_;
  std::vector<Glow> glows_;
};

}  // namespace melliwax
