/*
 * Ties an error box's visibility to an optional message. The constructor leaves it hidden, and
 * setMessage updates the stored value, label, accessible name and visibility together.
 */
#include "widgets/auth_error_banner.h"

#include "widgets/auth_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

AuthErrorBanner::AuthErrorBanner()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), icon_(AppIcons::errorOutline, 20) {
  installAuthStylesheet();
  get_style_context()->add_class("auth-banner");
  icon_.get_style_context()->add_class("auth-banner-icon");
  icon_.set_valign(Gtk::ALIGN_START);
  pack_start(icon_, false, false);
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.set_max_width_chars(1);
  label_.get_style_context()->add_class("body-medium");
  pack_start(label_, true, true);
  show_all_children();
  // A show_all on the surrounding page now skips the banner, so it cannot reveal the box while it
  // is empty.
  set_no_show_all(true);
  hide();
}

void AuthErrorBanner::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  label_.set_text(message_.value_or(""));
  setAccessibleName(label_, message_.value_or(""));
  set_visible(message_.has_value());
}

}  // namespace melliwax
