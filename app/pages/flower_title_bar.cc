/*
 * Lays out a back button, a centred title and an optional end widget, and calls showTexts last so
 * that the button starts with a tooltip and accessible name in the current language.
 */
#include "pages/flower_title_bar.h"

#include "l10n/app_localizations.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

FlowerTitleBar::FlowerTitleBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
  get_style_context()->add_class("flower-title-bar");
  back_.get_style_context()->add_class("kit-icon-button");
  back_.add(*makeIcon(AppIcons::arrowBack, 24));
  back_.signal_clicked().connect([this] { Navigator::of(*this).pop(); });
  pack_start(back_, false, false);

  title_.get_style_context()->add_class("title-large");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  // The box centres this child on its full width while there is room, although the two ends differ
  // in width.
  set_center_widget(title_);
  showTexts();
}

void FlowerTitleBar::showTexts() { setIconButtonText(back_, tr("Back", "返回")); }

void FlowerTitleBar::setAction(Gtk::Widget& action) {
  action.set_valign(Gtk::ALIGN_CENTER);
  pack_end(action, false, false);
}

void setIconButtonText(Gtk::Button& button, const Glib::ustring& text) {
  button.set_tooltip_text(text);
  setAccessibleName(button, text);
}

}  // namespace melliwax
