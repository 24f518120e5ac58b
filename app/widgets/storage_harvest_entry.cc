/*
 * Builds one timeline row as a button: the drawn line and dot, the time over the garden and
 * flower, and the drop with its count. The contents are fixed at construction, and the first and
 * last flags decide which halves of the line are drawn.
 */
#include "widgets/storage_harvest_entry.h"

#include <glibmm/markup.h>

#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr double kDotDiameter = 10;
constexpr double kDotTop = 9;
constexpr int kRowPadding = 7;
constexpr std::uint32_t kHoney = 0xFFF2B600;

}  // namespace

StorageHarvestEntry::Timeline::Timeline(bool first, bool last) : first_(first), last_(last) {
  // One pixel spare on each side of the dot; the height is left open, so the box stretches the
  // timeline to the full row.
  set_size_request(static_cast<int>(kDotDiameter) + 2, -1);
}

bool StorageHarvestEntry::Timeline::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double center = get_allocated_width() / 2.0;
  // The dot's centre is 9 + 5 = 14 pixels down, whatever the row's height.
  const double dotCenter = kDotTop + kDotDiameter / 2;
  const auto set = [&cr](double alpha) {
    cr->set_source_rgba(((kHoney >> 16) & 0xFF) / 255.0, ((kHoney >> 8) & 0xFF) / 255.0,
                        (kHoney & 0xFF) / 255.0, alpha);
  };
  // The rows touch, so the segments of neighbouring rows join into one line.
  set(0.45);
  // The line is split at the dot's centre: a 50 pixel high row gets 0 to 14 above and 14 to 50
  // below. A row that is both first and last shows just the dot.
  if (!first_) cr->rectangle(center - 1, 0, 2, dotCenter);
  if (!last_) cr->rectangle(center - 1, dotCenter, 2, get_allocated_height() - dotCenter);
  cr->fill();
  set(1.0);
  // Drawn after the line and fully opaque, so the line doesn't show through the dot.
  cr->arc(center, dotCenter, kDotDiameter / 2, 0, 2 * M_PI);
  cr->fill();
  return true;
}

StorageHarvestEntry::StorageHarvestEntry(const std::string& timeLabel, const std::string& gardenLabel,
                                         const std::optional<std::string>& flowerTitle, bool first, bool last)
    : last_(last), timeline_(first, last) {
  get_style_context()->add_class("storage-harvest-entry");
  set_relief(Gtk::RELIEF_NONE);
  time_.set_text(timeLabel);
  time_.set_xalign(0);
  time_.get_style_context()->add_class("body-small");
  time_.get_style_context()->add_class("storage-harvest-time");
  // The names are escaped because a plain & or < in them would make the markup invalid; only the
  // bold tags are meant as markup.
  std::string markup = "<b>" + Glib::Markup::escape_text(gardenLabel) + "</b>";
  if (flowerTitle) markup += "  ·  " + Glib::Markup::escape_text(*flowerTitle);
  credit_.set_markup(markup);
  credit_.set_xalign(0);
  credit_.set_ellipsize(Pango::ELLIPSIZE_END);
  credit_.set_single_line_mode(true);
  // A long name is cut, never widening the page.
  credit_.set_max_width_chars(1);
  credit_.get_style_context()->add_class("storage-harvest-credit");
  texts_.pack_start(time_, false, false);
  texts_.pack_start(credit_, false, false);
  drop_.get_style_context()->add_class("storage-harvest-drop");
  plusOne_.get_style_context()->add_class("storage-harvest-plus");
  drops_.pack_start(drop_, false, false);
  drops_.pack_start(plusOne_, false, false);
  drops_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(timeline_, false, false);
  // The vertical padding sits on the texts and not on the row, since padding around the timeline
  // would leave gaps in the line between rows.
  texts_.set_margin_top(kRowPadding);
  texts_.set_margin_bottom(kRowPadding);
  row_.pack_start(texts_, true, true);
  row_.pack_start(drops_, false, false);
  add(row_);
  // The label's text comes back without the markup tags, so a screen reader gets the plain names.
  setAccessibleName(*this, timeLabel + ", " + credit_.get_text() + ", +1");
}

}  // namespace melliwax
