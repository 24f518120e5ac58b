/*
 * Draws an icon on a faint disc of its own colour, and stacks that disc, a number with its unit,
 * and a caption into one figure. The layout is made once in the constructor; set replaces the
 * three texts and the accessible name, and can be called again whenever the figure changes.
 */
#include "widgets/storage_stat_item.h"

#include "widgets/widget_tree.h"

namespace melliwax {

StorageIconCircle::StorageIconCircle(char32_t icon, std::uint32_t argb, int diameter)
    : icon_(icon), argb_(argb), diameter_(diameter) {
  // This is a minimum size: the parent may allocate more, so drawing centres the disc in whatever
  // space it gets.
  set_size_request(diameter, diameter);
  set_halign(Gtk::ALIGN_CENTER);
}

bool StorageIconCircle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double r = ((argb_ >> 16) & 0xFF) / 255.0;
  const double g = ((argb_ >> 8) & 0xFF) / 255.0;
  const double b = (argb_ & 0xFF) / 255.0;
  const double x = (get_allocated_width() - diameter_) / 2.0;
  const double y = (get_allocated_height() - diameter_) / 2.0;
  // The disc uses a fixed opacity of 0.16 and ignores the top byte of the colour, while the icon
  // below is given the whole value.
  cr->set_source_rgba(r, g, b, 0.16);
  cr->arc(x + diameter_ / 2.0, y + diameter_ / 2.0, diameter_ / 2.0, 0, 2 * M_PI);
  cr->fill();
  // At the default diameter of 40 the icon is 22 wide, which leaves 9 on each side.
  const double iconSize = diameter_ * 0.55;
  cr->save();
  cr->translate(x + (diameter_ - iconSize) / 2, y + (diameter_ - iconSize) / 2);
  drawIcon(cr, icon_, iconSize, argb_);
  cr->restore();
  return true;
}

StorageStatItem::StorageStatItem(char32_t icon, std::uint32_t argb)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), circle_(icon, argb) {
  get_style_context()->add_class("storage-stat-item");
  pack_start(circle_, false, false);
  value_.get_style_context()->add_class("title-large");
  value_.get_style_context()->add_class("storage-stat-value");
  unit_.get_style_context()->add_class("body-small");
  unit_.get_style_context()->add_class("storage-stat-unit");
  // Number and unit differ in type size, so both align on the baseline; centring would leave the
  // small unit floating above the foot of the digits.
  unit_.set_valign(Gtk::ALIGN_BASELINE);
  value_.set_valign(Gtk::ALIGN_BASELINE);
  number_.set_halign(Gtk::ALIGN_CENTER);
  number_.pack_start(value_, false, false);
  number_.pack_start(unit_, false, false);
  pack_start(number_, false, false);
  caption_.get_style_context()->add_class("body-small");
  caption_.get_style_context()->add_class("storage-stat-caption");
  caption_.set_justify(Gtk::JUSTIFY_CENTER);
  caption_.set_line_wrap(true);
  // Keeps the caption's natural width to about ten characters, so a longer one wraps instead of
  // widening the figure.
  caption_.set_max_width_chars(10);
  pack_start(caption_, false, false);
}

void StorageStatItem::set(std::int64_t value, const std::string& unit, const std::string& caption) {
  value_.set_text(std::to_string(value));
  unit_.set_text(unit);
  caption_.set_text(caption);
  // Joins the separate labels into one phrase for screen readers: 3, "kg" and "Honey" give "Honey:
  // 3 kg".
  setAccessibleName(*this, caption + ": " + value_.get_text() + " " + unit);
}

}  // namespace melliwax
