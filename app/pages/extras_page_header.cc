/*
 * Lays out the back button and the centred, ellipsized title of a page's top bar.
 */
#include "pages/extras_page_header.h"

#include "l10n/app_localizations.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/widget_tree.h"

namespace melliwax {

ExtrasPageHeader::ExtrasPageHeader() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  get_style_context()->add_class("extras-header");
  back_.get_style_context()->add_class("image-button");
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.add(*makeIcon(AppIcons::arrowBack, 24));
  // The navigator is looked up on the click, since the header is not yet inside a page while it is
  // being constructed.
  back_.signal_clicked().connect([this] { Navigator::of(*this).pop(); });
  pack_start(back_, false, false);
  title_.get_style_context()->add_class("title-large");
  title_.get_style_context()->add_class("extras-title");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  set_center_widget(title_);
}

// Also renames the back button, so a page that calls this on a language change gets both texts
// translated.
void ExtrasPageHeader::setTitle(const std::string& title) {
  title_.set_text(title);
  setAccessibleName(back_, tr("Back", "返回"));
}

}  // namespace melliwax
