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

// A full-window backdrop: one flat colour under a few soft glows. Drawn into a window, it keeps
// its painting on the X server and copies from there: the countdown and the bee over it repaint
// every second, and painting the glows again under them cost more than the copy.
class GlowBackdrop : public Gtk::DrawingArea {
 public:
  GlowBackdrop(std::uint32_t base, std::vector<Glow> glows);

  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, std::uint32_t base,
                    const std::vector<Glow>& glows);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // The painting at the size and on the display of `target`, made when either changed; none
  // for an image or a scaled target, which are painted directly.
  Cairo::RefPtr<Cairo::Surface> painting(cairo_surface_t* target, int width, int height);

  std::uint32_t base_;
  std::vector<Glow> glows_;
  Cairo::RefPtr<Cairo::Surface> painting_;
  cairo_device_t* paintingDevice_ = nullptr;
  int paintingWidth_ = 0;
  int paintingHeight_ = 0;
};

}  // namespace melliwax
