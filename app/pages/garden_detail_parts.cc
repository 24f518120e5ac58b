/*
 * Assembles the small building blocks of the garden page: section headers, empty hints, icon lines
 * and the "load more" button. Constructors fix layout and style classes, while texts arrive later
 * through setters, so a language change needs no new widgets. The button alone has changing state,
 * passed in whole on each call.
 */
#include "pages/garden_detail_parts.h"

#include "l10n/app_localizations.h"
#include "widgets/widget_tree.h"

namespace melliwax {

GardenSectionHeader::GardenSectionHeader() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  get_style_context()->add_class("garden-section-header");
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("garden-section-title");
  pack_start(title_, true, true);
}

void GardenSectionHeader::setTrailing(Gtk::Widget& control) {
  control.set_valign(Gtk::ALIGN_CENTER);
  pack_end(control, false, false);
}

GardenEmptyHint::GardenEmptyHint() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("garden-empty-hint");
  text_.set_justify(Gtk::JUSTIFY_CENTER);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(40);
  pack_start(text_, true, true);
}

GardenInfoLine::GardenInfoLine(char32_t icon, const char* iconClass)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), icon_(icon, 22) {
  icon_.get_style_context()->add_class(iconClass);
  pack_start(icon_, false, false);
  text_.set_xalign(0);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.get_style_context()->add_class("body-medium");
  pack_start(text_, true, true);
}

SessionLoadMoreButton::SessionLoadMoreButton() {
  get_style_context()->add_class("garden-load-more");
  set_halign(Gtk::ALIGN_CENTER);
  ring_.setValue(std::nullopt);
  // Keeps row_.show_all() below from revealing the ring before a fetch runs.
  ring_.set_no_show_all(true);
  ring_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(ring_, false, false);
  row_.pack_start(label_, false, false);
  add(row_);
  row_.show_all();
  set_no_show_all(true);
}

// Applies both flags together. Being insensitive while loading blocks further clicks, and the
// accessible name follows the visible label.
void SessionLoadMoreButton::show(bool hasMore, bool loading) {
  set_visible(hasMore);
  ring_.set_visible(loading);
  set_sensitive(!loading);
  label_.set_text(loading ? tr("Loading…", "正在加载…") : tr("Load more", "加载更多"));
  setAccessibleName(*this, label_.get_text());
}

}  // namespace melliwax
