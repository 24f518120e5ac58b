/*
 * Shows the running version next to an update button and keeps both in step with an observable
 * status. The constructor builds the widgets once; show() then sets texts and visibility from a
 * status, and runs at construction, on a status change and on a language change. The last status
 * is kept in status_, which the language handler and the click handler read.
 */
#include "pages/app_version_footer.h"

#include "l10n/app_localizations.h"
#include "pages/extras_stylesheet.h"
#include "widgets/app_icons.h"
#include "widgets/open_link.h"
#include "widgets/widget_tree.h"

namespace melliwax {

AppVersionFooter::AppVersionFooter(Observable<AppVersionStatus>& status)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), status_(status.value()) {
  installExtrasStylesheet();
  get_style_context()->add_class("app-version-footer");
  set_margin_start(16);
  set_margin_end(16);
  set_margin_bottom(12);
  version_.get_style_context()->add_class("body-small");
  version_.get_style_context()->add_class("extras-muted");
  version_.set_xalign(0);
  version_.set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(version_, true, true);
  update_.set_relief(Gtk::RELIEF_NONE);
  update_.get_style_context()->add_class("image-button");
  update_.add(*makeIcon(AppIcons::rocketLaunch, 18, 0xFFBA1A1A));
  update_.signal_clicked().connect([this] {
    if (status_.updateUrl) openLink(*this, *status_.updateUrl);
  });
  pack_start(update_, false, false);
  // show() alone decides what is visible; without these flags a show_all() on a parent would
  // reveal an empty footer or an update button with nothing to offer.
  set_no_show_all(true);
  version_.set_no_show_all(true);
  update_.set_no_show_all(true);
  // The icon needs its own show(), since show_all() no longer reaches inside the button.
  update_.get_child()->show();
  connections_ += status.signalChanged().connect([this](const AppVersionStatus& changed) { show(changed); });
  connections_ += AppLocalizations::signalChanged().connect([this] { show(status_); });
  show(status_);
}

void AppVersionFooter::show(const AppVersionStatus& status) {
  status_ = status;
  set_visible(!status.currentVersion.empty());
  version_.set_visible(!status.currentVersion.empty());
  version_.set_text(tr("Version ", "版本 ") + status.currentVersion);
  const std::string hint = tr("A new version is available. Click to update.", "有新版本可用，点击前往更新");
  update_.set_tooltip_text(hint);
  setAccessibleName(update_, hint);
  update_.set_visible(status.updateAvailable);
  // A newer version without a link leaves the button visible but not clickable.
  update_.set_sensitive(status.updateUrl.has_value());
}

}  // namespace melliwax
