/*
 * Lays out a scrolling page of product texts and link buttons and keeps its wording in the active
 * language. The constructor builds the widgets once and showTexts fills them, then runs again on
 * each language change. The version is fetched a single time and reused for the version line and
 * the licences page.
 */
#include "pages/about_page.h"

#include <gdk/gdkkeysyms.h>

#include "l10n/app_localizations.h"
#include "pages/extras_stylesheet.h"
#include "pages/licenses_page.h"
#include "utils/app_config.h"
#include "widgets/app_icons.h"
#include "widgets/navigator.h"
#include "widgets/open_link.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// The links append paths such as "/privacy", so a base ending in "//" would otherwise give
// "///privacy". A text of slashes alone becomes empty.
std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

void styleLink(Gtk::Button& button) {
  button.set_relief(Gtk::RELIEF_NONE);
  button.get_style_context()->add_class("text-button");
  button.get_style_context()->add_class("about-link");
}

Gtk::Label& centred(Gtk::Label& label, std::initializer_list<const char*> classes) {
  for (const char* name : classes) label.get_style_context()->add_class(name);
  label.set_justify(Gtk::JUSTIFY_CENTER);
  label.set_line_wrap(true);
  label.set_halign(Gtk::ALIGN_CENTER);
  return label;
}

}  // namespace

AboutPage::AboutPage(std::string websiteUrl, VersionSource version)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), websiteUrl_(withoutTrailingSlashes(std::move(websiteUrl))) {
  installExtrasStylesheet();
  get_style_context()->add_class("extras-page");
  try {
    // Asked for before any text is set, because showTexts and the visibility of the version line
    // depend on the result.
    runningVersion_ = version();
  } catch (...) {
    // Without the application information the page simply shows no version line.
  }
  pack_start(header_, false, false);
  column_.get_style_context()->add_class("extras-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_spacing(12);
  avatar_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(avatar_, false, false);
  name_.set_text("melliwax");
  column_.pack_start(centred(name_, {"headline-medium", "about-name"}), false, false);
  column_.pack_start(centred(version_, {"body-small", "extras-muted"}), false, false);
  // Keeps show_all_children below from revealing the line; set_visible afterwards decides by
  // whether a version is known.
  version_.set_no_show_all(true);
  column_.pack_start(centred(description_, {"body-medium", "about-description"}), false, false);
  buildLinks();
  // Only a first text: showTexts replaces it before the constructor ends. The product name above
  // is not translated and stays as set.
  rights_.set_text("© melliwax");
  column_.pack_start(centred(rights_, {"body-small", "about-rights"}), false, false);
  // Without horizontal scrolling the page can only scroll up and down, and the wrapping labels
  // take care of long lines.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  showTexts();
  show_all_children();
  version_.set_visible(runningVersion_.has_value());
  // The handler is a member function on a widget, which sigc tracks, and the connection is also
  // kept in connections_.
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &AboutPage::showTexts));
}

void AboutPage::buildLinks() {
  styleLink(website_);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  content->pack_start(websiteLabel_, false, false);
  content->pack_start(*makeIcon(AppIcons::openInNew, 18), false, false);
  website_.add(*content);
  website_.set_halign(Gtk::ALIGN_CENTER);
  website_.signal_clicked().connect([this] { openLink(*this, websiteUrl_); });
  column_.pack_start(website_, false, false);

  links_.set_halign(Gtk::ALIGN_CENTER);
  for (Gtk::Button* link : {&privacy_, &terms_, &licenses_}) {
    styleLink(*link);
    link->get_style_context()->add_class("body-small");
    links_.pack_start(*link, false, false);
  }
  privacy_.signal_clicked().connect([this] { openLink(*this, websiteUrl_ + "/privacy"); });
  terms_.signal_clicked().connect([this] { openLink(*this, websiteUrl_ + "/terms"); });
  // Passes the optional on as it is, so the licences page may be opened with no version.
  licenses_.signal_clicked().connect([this] { showLicensesPage(*this, runningVersion_); });
  column_.pack_start(links_, false, false);
}

void AboutPage::showTexts() {
  header_.setTitle(tr("About Us", "关于我们"));
  // With no version the label stays empty and hidden, whatever the language.
  if (runningVersion_) version_.set_text(tr("Version ", "版本 ") + *runningVersion_);
  description_.set_text(
      tr("A gentle pomodoro timer. Forage nectar by focusing, and grow every session into your "
         "garden.",
         "一款温柔的番茄钟：专注采蜜，把每一次专注长成自己的花园。"));
  websiteLabel_.set_text(tr("Visit our website", "点击浏览官网"));
  // The button holds a box with a label and an icon instead of a label of its own, so its
  // accessible name is set by hand. It reads websiteLabel_, which therefore has to be translated
  // first.
  setAccessibleName(website_, websiteLabel_.get_text());
  privacy_.set_label(tr("Privacy Policy", "隐私政策"));
  terms_.set_label(tr("Terms of Use", "使用条款"));
  licenses_.set_label(tr("Open Source Licenses", "开源许可"));
  rights_.set_text(tr("© melliwax. All rights reserved.", "© melliwax 保留所有权利。"));
}

bool AboutPage::on_key_press_event(GdkEventKey* event) {
  // The default handling goes first, so an Escape it has already used does not close the page as
  // well.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  // No member is touched after the pop, so the handler does not depend on the page outliving it.
  Navigator::of(*this).pop();
  return true;
}

// The context widget is used only to find the navigator, so it must sit below one.
void showAboutPage(Gtk::Widget& context) {
  Navigator::of(context).push(
      std::make_unique<AboutPage>(AppConfig::websiteUrl(), [] { return std::string(AppConfig::version()); }));
}

}  // namespace melliwax
