/*
 * Packs circle, title, optional trailing widget and chevron into one box inside the button, and
 * rebuilds the accessible name whenever the title or the detail changes.
 */
#include "pages/profile_settings_row.h"

#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

ProfileSettingsRow::ProfileSettingsRow(char32_t icon, std::uint32_t iconColor, const std::string& title,
                                       Gtk::Widget* trailing, std::function<void()> onTap) {
  get_style_context()->add_class("profile-row");
  circle_.show(GardenIcon{"", icon}, iconColor, withOpacity(iconColor, 0.14));
  row_.pack_start(circle_, false, false);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("body-medium");
  title_.get_style_context()->add_class("profile-row-title");
  // The title takes all spare width, which pushes the trailing widget and chevron to the right
  // edge; a longer title is cut with an ellipsis.
  row_.pack_start(title_, true, true);
  if (trailing != nullptr) {
    trailing->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*trailing, false, false);
  }
  row_.pack_start(*makeIcon(AppIcons::chevronRight, 20, "profile-muted"), false, false);
  add(row_);
  // An empty onTap is left unconnected, since calling an empty std::function on a click would
  // throw.
  if (onTap) signal_clicked().connect(std::move(onTap));
  setTitle(title);
  show_all_children();
}

void ProfileSettingsRow::setTitle(const std::string& title) {
  title_.set_text(title);
  updateAccessibleName();
}

void ProfileSettingsRow::muteTitle() { title_.get_style_context()->add_class("profile-muted"); }

void ProfileSettingsRow::setDetail(const std::string& detail) {
  detail_ = detail;
  updateAccessibleName();
}

void ProfileSettingsRow::updateAccessibleName() {
  // Without a detail the title stands alone, with no trailing comma.
  setAccessibleName(*this, detail_.empty() ? title_.get_text() : title_.get_text() + ", " + detail_);
}

}  // namespace melliwax
