/*
 * Lists the program's libraries with their licences in a scrolling column under the product name,
 * and opens that list as a page on the navigator. The whole page is built once in the constructor
 * from a fixed table, so the rows follow the table's order and a new entry there needs no other
 * change. Escape leads back to the page before.
 */
#include "pages/licenses_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "l10n/app_localizations.h"
#include "pages/extras_stylesheet.h"
#include "widgets/navigator.h"

namespace melliwax {

const std::vector<LibraryLicense>& libraryLicenses() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const std::vector<LibraryLicense> licenses{
      {"GTK 3", "LGPL-2.1-or-later"},
      {"gtkmm, glibmm, cairomm, pangomm", "LGPL-2.1-or-later"},
      {"GLib", "LGPL-2.1-or-later"},
      {"libsigc++", "LGPL-3.0-or-later"},
      {"SQLCipher", "BSD-3-Clause"},
      {"SQLite", "Public domain"},
      {"libcurl", "curl"},
      {"JSON for Modern C++", "MIT"},
      {"librsvg", "LGPL-2.0-or-later"},
      {"libqrencode", "LGPL-2.1-or-later"},
      {"libsecret", "LGPL-2.1-or-later"},
      {"GStreamer", "LGPL-2.1-or-later"},
      {"libayatana-appindicator", "LGPL-2.1 or LGPL-3.0"},
      {"Fontconfig", "MIT"},
      {"Plus Jakarta Sans", "SIL Open Font License 1.1"},
      {"Noto Sans SC", "SIL Open Font License 1.1"},
      {"Material Icons", "Apache-2.0"},
  };
  return licenses;
}

LicensesPage::LicensesPage(std::optional<std::string> version) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installExtrasStylesheet();
  get_style_context()->add_class("extras-page");
  header_.setTitle(tr("Open Source Licenses", "开源许可"));
  pack_start(header_, false, false);
  column_.get_style_context()->add_class("extras-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_spacing(10);
  auto* name = Gtk::manage(new Gtk::Label("melliwax"));
  name->get_style_context()->add_class("headline-medium");
  name->get_style_context()->add_class("about-name");
  column_.pack_start(*name, false, false);
  // Without a version the line is left out. The space belongs to the translated text: "1.4" gives
  // "Version 1.4".
  if (version) {
    auto* line = Gtk::manage(new Gtk::Label(tr("Version ", "版本 ") + *version));
    line->get_style_context()->add_class("body-small");
    line->get_style_context()->add_class("extras-muted");
    column_.pack_start(*line, false, false);
  }
  for (const auto& entry : libraryLicenses()) {
    // The separator comes before its row, so the first one divides the heading from the list and
    // none trails the last row.
    column_.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* library = Gtk::manage(new Gtk::Label(entry.library));
    library->get_style_context()->add_class("body-medium");
    library->get_style_context()->add_class("extras-title");
    library->set_xalign(0);
    library->set_line_wrap(true);
    auto* license = Gtk::manage(new Gtk::Label(entry.license));
    license->get_style_context()->add_class("body-small");
    license->get_style_context()->add_class("extras-muted");
    license->set_xalign(1);
    // The library name takes the spare width and wraps, which keeps the licence at the right edge.
    row->pack_start(*library, true, true);
    row->pack_end(*license, false, false);
    column_.pack_start(*row, false, false);
  }
  // With no horizontal scrolling, the column has to fit the width of the page.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

bool LicensesPage::on_key_press_event(GdkEventKey* event) {
  // The base class gets the key first, and Escape counts only if it was not used there. Other keys
  // return false so that they travel on to the parent widgets.
  if (Gtk::Box::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  // Popping takes this page off the navigator, so nothing of the page is used after it.
  Navigator::of(*this).pop();
  return true;
}

void showLicensesPage(Gtk::Widget& context, std::optional<std::string> version) {
  Navigator::of(context).push(std::make_unique<LicensesPage>(std::move(version)));
}

}  // namespace melliwax
