#pragma once

#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

namespace melliwax {

// A run of the notice's sentence: plain text, or a link word with the address it opens.
struct LegalNoticePart {
  std::string text;
  std::optional<std::string> url;

  bool operator==(const LegalNoticePart&) const = default;
};

struct LegalNoticeLink {
  std::string word;
  std::string url;
};

// Splits `sentence` by scanning from the start for the earliest of the link words: the text
// before it is plain, the word is a link, and the scan goes on after the word.
std::vector<LegalNoticePart> splitLegalNotice(const std::string& sentence,
                                              const std::vector<LegalNoticeLink>& links);

// The sentence under a sign-up form, in small muted text, whose "Terms of Use" and "Privacy
// Policy" open the website's terms and privacy pages in the browser.
class AuthLegalNotice : public Gtk::Label {
 public:
  AuthLegalNotice();

 private:
  void showTexts();
};

}  // namespace melliwax
