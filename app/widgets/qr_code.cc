/*
 * Encodes text with libqrencode into a plain matrix of dark and light modules and paints it as one
 * filled path. QrCodeView encodes once in its constructor, which throws if the text cannot be
 * encoded, and draws from the kept matrix, so a new colour or size needs just a redraw.
 */
#include "widgets/qr_code.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "widgets/kit_error.h"
#include "widgets/widget_tree.h"

namespace melliwax {

QrMatrix QrMatrix::encode(const std::string& text) {
  // Version 0 lets the encoder pick the smallest version that fits.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_L),
      &QRcode_free);
  if (!code) throw KitError("the text does not fit in a QR code");
  QrMatrix matrix;
  matrix.size = code->width;
  matrix.modules.resize(static_cast<std::size_t>(code->width) * code->width);
  // Bit 0 of each byte says dark; libqrencode uses the other bits for the module's role.
  for (std::size_t i = 0; i < matrix.modules.size(); ++i) matrix.modules[i] = (code->data[i] & 1) != 0;
  return matrix;
}

void drawQrCode(const Cairo::RefPtr<Cairo::Context>& cr, const QrMatrix& matrix, double x, double y,
                double side, std::uint32_t argb) {
  // An empty matrix would divide by zero below.
  if (matrix.size == 0) return;
  const double module = side / matrix.size;
  cr->save();
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
  // One path filled once: touching modules merge instead of leaving anti-aliased seams.
  for (int row = 0; row < matrix.size; ++row) {
    for (int column = 0; column < matrix.size;) {
      if (!matrix.dark(column, row)) {
        ++column;
        continue;
      }
      // Joins a run of dark modules into one rectangle: columns 2 to 4 start 2 modules in and are
      // 3 wide.
      int end = column;
      while (end < matrix.size && matrix.dark(end, row)) ++end;
      cr->rectangle(x + column * module, y + row * module, (end - column) * module, module);
      column = end;
    }
  }
  // Rectangles that overlap by a rounding error stay filled; the even-odd rule would cut the
  // overlap out.
  cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  cr->fill();
  cr->restore();
}

QrCodeView::QrCodeView(const std::string& text, int side, std::uint32_t argb)
    : matrix_(QrMatrix::encode(text)), argb_(argb) {
  set_size_request(side, side);
  setAccessibleName(*this, text);
}

void QrCodeView::setColor(std::uint32_t argb) {
  argb_ = argb;
  queue_draw();
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The shorter side decides and the rest is margin: 120 by 100 draws a square of 100, 10 from the
  // left.
  const double side = std::min(get_allocated_width(), get_allocated_height());
  drawQrCode(cr, matrix_, (get_allocated_width() - side) / 2, (get_allocated_height() - side) / 2, side,
             argb_);
  return true;
}

}  // namespace melliwax
