#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace melliwax {

// Encodes a widget on show, drawn at `pixelRatio` device pixels per unit, as PNG bytes.
// Throws KitError when the widget is not laid out.
std::vector<std::uint8_t> renderWidgetToPng(Gtk::Widget& widget, double pixelRatio);

// Encodes a drawing of `width` × `height` units at `pixelRatio` as PNG bytes; `paint`
// draws in units.
std::vector<std::uint8_t> renderDrawingToPng(
    int width, int height, double pixelRatio,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint);

}  // namespace melliwax
