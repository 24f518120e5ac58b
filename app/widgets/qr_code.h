#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <string>
#include <vector>

namespace melliwax {

// The modules of a QR code (ISO/IEC 18004) for a text: error correction level L, the
// smallest version that holds it, byte mode. Throws KitError when the text cannot be encoded.
struct QrMatrix {
  int size = 0;               // modules per side
  std::vector<bool> modules;  // row by row, true for dark

  static QrMatrix encode(const std::string& text);
  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x]; }
};

// Draws the code into the square (x, y, side): no quiet zone, square modules that touch
// without gaps, in `argb` on a transparent background.
void drawQrCode(const Cairo::RefPtr<Cairo::Context>& cr, const QrMatrix& matrix, double x, double y,
                double side, std::uint32_t argb);

// A square QR code that fills the widget.
class QrCodeView : public Gtk::DrawingArea {
 public:
  QrCodeView(const std::string& text, int side, std::uint32_t argb);
  void setColor(std::uint32_t argb);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  QrMatrix matrix_;
  std::uint32_t argb_;
};

}  // namespace melliwax
