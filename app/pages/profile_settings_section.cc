/*
 * Stacks a title label and the caller's row widgets, in vector order, in one vertical box.
 */
#include "pages/profile_settings_section.h"

#include <gtkmm/separator.h>

namespace melliwax {

ProfileSettingsSection::ProfileSettingsSection(const std::string& title,
                                               const std::vector<Gtk::Widget*>& rows)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("card");
  get_style_context()->add_class("flat");
  get_style_context()->add_class("profile-section");
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("label-large");
  title_.get_style_context()->add_class("profile-section-title");
  pack_start(title_, false, false);
  // Row pointers must not be null, as each is dereferenced.
  for (Gtk::Widget* row : rows) {
    // Each divider precedes its row, so three rows give three dividers: one under the title, none
    // at the bottom. The box owns the managed separator.
    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    divider->get_style_context()->add_class("profile-divider");
    pack_start(*divider, false, false);
    pack_start(*row, false, false);
  }
  show_all_children();
}

}  // namespace melliwax
