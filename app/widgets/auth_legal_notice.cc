/*
 * Turns a translated sentence into label markup with two links in it. showTexts builds the
 * sentence from the same words it then searches for, splitLegalNotice cuts it into plain and
 * linked runs, and the runs are joined again as markup. This happens at construction and again
 * whenever the language changes.
 */
#include "widgets/auth_legal_notice.h"

#include <glibmm/markup.h>

#include "l10n/app_localizations.h"
#include "utils/app_config.h"
#include "widgets/auth_stylesheet.h"
#include "widgets/open_link.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Slashes at the end of the base are dropped, so a path that starts with "/" joins with exactly
// one.
std::string websitePage(const std::string& path) {
  std::string base = AppConfig::websiteUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

}  // namespace

// "See A and B." with the links A and B gives five parts: "See ", A, " and ", B and ".". Without a
// match the whole sentence is one plain part, and an empty sentence gives none.
std::vector<LegalNoticePart> splitLegalNotice(const std::string& sentence,
                                              const std::vector<LegalNoticeLink>& links) {
  std::vector<LegalNoticePart> parts;
  std::size_t from = 0;
  while (from < sentence.size()) {
    std::size_t at = std::string::npos;
    const LegalNoticeLink* found = nullptr;
    for (const LegalNoticeLink& link : links) {
      const std::size_t position = link.word.empty() ? std::string::npos : sentence.find(link.word, from);
      // npos is the largest value, so a missing word never wins, and on a tie the link listed
      // first is kept. Empty words count as missing because they would match at `from` and the
      // scan would never advance.
      if (position < at) {
        at = position;
        found = &link;
      }
    }
    if (found == nullptr) break;
    if (at > from) parts.push_back({sentence.substr(from, at - from), std::nullopt});
    parts.push_back({found->word, found->url});
    from = at + found->word.size();
  }
  if (from < sentence.size()) parts.push_back({sentence.substr(from), std::nullopt});
  return parts;
}

AuthLegalNotice::AuthLegalNotice() {
  installAuthStylesheet();
  get_style_context()->add_class("body-small");
  get_style_context()->add_class("auth-legal");
  set_justify(Gtk::JUSTIFY_CENTER);
  set_line_wrap(true);
  set_max_width_chars(1);
  set_track_visited_links(false);
  // The browser opens the page, never the desktop's default handler for the address.
  signal_activate_link().connect(
      [this](const Glib::ustring& uri) {
        openLink(*this, uri);
        return true;
      },
      false);
  showTexts();
  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &AuthLegalNotice::showTexts));
}

void AuthLegalNotice::showTexts() {
  const std::string terms = tr("Terms of Use", "使用条款");
  const std::string privacy = tr("Privacy Policy", "隐私政策");
  const std::string sentence = tr("By signing up, you agree to our " + terms + " and " + privacy + ".",
                                  "注册即表示你已阅读并同意《" + terms + "》和《" + privacy + "》。");
  const std::vector<LegalNoticePart> parts =
      splitLegalNotice(sentence, {{terms, websitePage("/terms")}, {privacy, websitePage("/privacy")}});
  std::string markup;
  for (const LegalNoticePart& part : parts) {
    // Text and address are escaped separately, since a "&" or "<" in either would break the
    // markup.
    const std::string text = Glib::Markup::escape_text(part.text);
    if (part.url) {
      markup += "<a href=\"" + Glib::Markup::escape_text(*part.url).raw() +
                "\"><span weight=\"600\" underline=\"single\">" + text + "</span></a>";
    } else {
      markup += text;
    }
  }
  set_markup(markup);
  setAccessibleName(*this, sentence);
}

}  // namespace melliwax
