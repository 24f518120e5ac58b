#include "widgets/countdown_label.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Digits of equal width, set a little tighter than the font's own spacing.
constexpr char kFontFeatures[] = "tnum";
constexpr int kLetterSpacingPixels = -1;

// Every digit in every place of minutes and seconds: with tabular figures they are all as wide,
// but a font without them still gets room for its widest.
Glib::ustring widthSample(int digit) {
  const char d = static_cast<char>('0' + digit);
  return std::string{d, d, ':', d, d};
}

}  // namespace

CountdownLabel::CountdownLabel() {
  set_has_window(false);
  get_accessible()->set_role(Atk::ROLE_LABEL);
}

void CountdownLabel::set_text(const Glib::ustring& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(*this, text);
  // Laid out once a second, for the check and for drawing. A time wider than any measured
  // (more than two digits of minutes) still fits.
  layout_ = layoutOf(text_);
  int width = 0;
  int height = 0;
  layout_->get_pixel_size(width, height);
  if (width > width_ || height > height_) {
    width_ = std::max(width, width_);
    height_ = std::max(height, height_);
    queue_resize();
  } else {
    queue_draw();
  }
}

Glib::RefPtr<Pango::Layout> CountdownLabel::layoutOf(const Glib::ustring& text) {
  auto layout = create_pango_layout(text);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(kLetterSpacingPixels * PANGO_SCALE));
  pango_attr_list_insert(attributes, pango_attr_font_features_new(kFontFeatures));
  pango_layout_set_attributes(layout->gobj(), attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

bool CountdownLabel::measure() {
  int widest = 0;
  int tallest = 0;
  for (int digit = 0; digit <= 9; ++digit) {
    int width = 0;
    int height = 0;
    layoutOf(widthSample(digit))->get_pixel_size(width, height);
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
  }
  if (!text_.empty()) {
    int width = 0;
    int height = 0;
    layoutOf(text_)->get_pixel_size(width, height);
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
  }
  const bool changed = widest != width_ || tallest != height_;
  width_ = widest;
  height_ = tallest;
  return changed;
}

void CountdownLabel::on_style_updated() {
  Gtk::Widget::on_style_updated();
  // A new font or size: the layouts and the room they need are measured again.
  layout_.reset();
  if (measure()) queue_resize();
  queue_draw();
}

void CountdownLabel::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  Gtk::Widget::on_screen_changed(previous);
  layout_.reset();
  if (measure()) queue_resize();
}

Gtk::SizeRequestMode CountdownLabel::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void CountdownLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = width_;
}

void CountdownLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = height_;
}

void CountdownLabel::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void CountdownLabel::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

bool CountdownLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!layout_) layout_ = layoutOf(text_);
  Pango::Rectangle ink;
  Pango::Rectangle logical;
  layout_->get_pixel_extents(ink, logical);
  // Centred across the allocation and set at the top, where a label puts its one line.
  const double x = std::floor(0.5 * (get_allocated_width() - logical.get_width()) - logical.get_x());
  const double y =
      std::floor(std::max(0.5 * (get_allocated_height() - logical.get_height()), 0.0)) - logical.get_y();
  get_style_context()->render_layout(cr, x, y, layout_);
  return true;
}

}  // namespace melliwax
