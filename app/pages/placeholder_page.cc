/*
 * Shows a single centred, wrapping line of text in the language now active and swaps the wording
 * when that changes.
 */
#include "pages/placeholder_page.h"

#include "l10n/app_localizations.h"

namespace melliwax {

PlaceholderPage::PlaceholderPage(std::string english, std::string chinese)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), english_(std::move(english)), chinese_(std::move(chinese)) {
  line_.set_text(tr(english_, chinese_));
  // Reads the two stored wordings again, which is why the constructor keeps both and not just the
  // one shown.
  connections_ +=
      AppLocalizations::signalChanged().connect([this] { line_.set_text(tr(english_, chinese_)); });
  line_.set_line_wrap(true);
  line_.set_justify(Gtk::JUSTIFY_CENTER);
  line_.get_style_context()->add_class("body-large");
  line_.get_style_context()->add_class("page-placeholder");
  line_.set_valign(Gtk::ALIGN_CENTER);
  line_.set_halign(Gtk::ALIGN_CENTER);
  line_.set_margin_start(24);
  line_.set_margin_end(24);
  pack_start(line_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

}  // namespace melliwax
