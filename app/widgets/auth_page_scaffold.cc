/*
 * Assembles the shared frame of the account pages and leaves the content to the page, which fills
 * body() and sets the title and subtitle. The top bar is packed outside the scroller, so it stays
 * in place while the column below it moves. Only the back button's texts belong to the frame, and
 * they are renewed when the language changes.
 */
#include "widgets/auth_page_scaffold.h"

#include "l10n/app_localizations.h"
#include "widgets/app_icons.h"
#include "widgets/auth_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

AuthPageScaffold::AuthPageScaffold(std::function<void()> back) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  installAuthStylesheet();
  get_style_context()->add_class("auth-page");

  topBar_.get_style_context()->add_class("auth-top-bar");
  back_.get_style_context()->add_class("image-button");
  back_.set_relief(Gtk::RELIEF_NONE);
  back_.add(*makeIcon(AppIcons::arrowBack, 24));
  back_.signal_clicked().connect(std::move(back));
  topBar_.pack_start(back_, false, false);
  brand_.get_style_context()->add_class("title-large");
  brand_.get_style_context()->add_class("auth-brand");
  // A centre widget is placed relative to the whole bar, so the back button on the left does not
  // push the brand off centre.
  topBar_.set_center_widget(brand_);
  pack_start(topBar_, false, false);

  column_.get_style_context()->add_class("auth-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  avatar_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(avatar_, false, false);
  for (Gtk::Label* label : {&title_, &subtitle_}) {
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->set_max_width_chars(1);  // wraps at the column's width instead of widening it
    column_.pack_start(*label, false, false);
  }
  title_.get_style_context()->add_class("headline-medium");
  title_.get_style_context()->add_class("auth-title");
  subtitle_.get_style_context()->add_class("body-medium");
  subtitle_.get_style_context()->add_class("auth-subtitle");
  body_.get_style_context()->add_class("auth-card");
  column_.pack_start(body_, false, false);

  // Without horizontal scrolling the column has to fit the width it gets, and only the height can
  // overflow.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  showTexts();
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &AuthPageScaffold::showTexts));
}

void AuthPageScaffold::setTitle(const std::string& title) {
  title_.set_text(title);
  setAccessibleName(title_, title);
}

void AuthPageScaffold::setSubtitle(const std::string& subtitle) { subtitle_.set_text(subtitle); }

// The title and subtitle are not touched here: the page supplied them already translated and has
// to set them again itself after a language change.
void AuthPageScaffold::showTexts() {
  const std::string back = tr("Back", "返回");
  back_.set_tooltip_text(back);
  setAccessibleName(back_, back);
}

}  // namespace melliwax
