/*
 * Two small text cards for the storage page, one for the day's focus time and one for the peak
 * hour. The constructors fix the layout and style classes and leave the texts empty; a call to
 * set() then fills the labels and rebuilds the accessible name from the same strings. Texts arrive
 * ready to show, with no formatting or translation done here.
 */
#include "widgets/storage_today_focus_card.h"

#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

StorageTodayFocusCard::StorageTodayFocusCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
  get_style_context()->add_class("storage-today-focus");
  label_.set_xalign(0);
  label_.get_style_context()->add_class("label-large");
  label_.get_style_context()->add_class("storage-caps-label");
  duration_.set_xalign(0);
  duration_.get_style_context()->add_class("headline-large");
  duration_.get_style_context()->add_class("storage-focus-duration");
  pack_start(label_, false, false);
  // The labels are members, so they live and die with the card and need no Gtk::manage.
  pack_start(duration_, false, false);
}

void StorageTodayFocusCard::set(const std::string& label, const std::string& duration) {
  label_.set_text(label);
  duration_.set_text(duration);
  // Gives the whole card one spoken name, so "Today" and "45 min" read as "Today: 45 min". It has
  // to be renewed with the labels or the two would disagree.
  setAccessibleName(*this, label + ": " + duration);
}

StoragePeakCard::StoragePeakCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
  get_style_context()->add_class("card");
  get_style_context()->add_class("storage-card");
  get_style_context()->add_class("storage-peak-card");
  header_.pack_start(*makeIcon(AppIcons::bolt, 20, "storage-accent-icon"), false, false);
  caption_.set_xalign(0);
  caption_.get_style_context()->add_class("label-large");
  caption_.get_style_context()->add_class("storage-caps-label");
  header_.pack_start(caption_, false, false);
  pack_start(header_, false, false);
  headline_.set_xalign(0);
  headline_.get_style_context()->add_class("headline-medium");
  headline_.set_margin_top(6);
  subline_.set_xalign(0);
  // The line below the headline may be a longer hint, so it wraps instead of widening the card.
  subline_.set_line_wrap(true);
  subline_.get_style_context()->add_class("storage-muted");
  pack_start(headline_, false, false);
  pack_start(subline_, false, false);
}

void StoragePeakCard::set(const std::string& caption, const std::string& headline,
                          const std::string& subline) {
  caption_.set_text(caption);
  headline_.set_text(headline);
  subline_.set_text(subline);
  // Joins the three texts in reading order, as in "Peak: Morning, 9-10".
  setAccessibleName(*this, caption + ": " + headline + ", " + subline);
}

}  // namespace melliwax
