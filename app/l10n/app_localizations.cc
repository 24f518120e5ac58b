#include "l10n/app_localizations.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <glib.h>

namespace melliwax {

namespace {

// Deprecated language subtags of the IANA registry with their preferred values.
constexpr std::pair<std::string_view, std::string_view> deprecatedLanguageCodes[]{
    {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
    {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
    {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
    {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
    {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
    {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
    {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
    {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
    {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
    {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
    {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
    {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
};

AppLanguage activeLanguage = AppLanguage::english;

}  // namespace

std::string AppLocalizations::canonicalLanguageCode(std::string_view code) {
  std::string lower(code);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [deprecated, preferred] : deprecatedLanguageCodes) {
    if (lower == deprecated) return std::string(preferred);
  }
  return lower;
}

AppLanguage AppLocalizations::languageOfLocale(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
  const std::string code = canonicalLanguageCode(language);
  return code == "zh" ? AppLanguage::chinese : AppLanguage::english;
}

AppLanguage AppLocalizations::systemLanguage() {
  const gchar* const* names = g_get_language_names();
  return languageOfLocale(names && names[0] ? names[0] : "");
}

std::string_view AppLocalizations::codeOf(AppLanguage language) {
  return supportedLanguageCodes[language == AppLanguage::chinese ? 1 : 0];
}

AppLanguage AppLocalizations::active() { return activeLanguage; }

void AppLocalizations::setActive(AppLanguage language) {
  if (language == activeLanguage) return;
  activeLanguage = language;
  signalChanged().emit();
}

sigc::signal<void()>& AppLocalizations::signalChanged() {
  static sigc::signal<void()> changed;
  return changed;
}

std::string tr(std::string_view english, std::string_view chinese) {
  return std::string(AppLocalizations::isChinese() ? chinese : english);
}

}  // namespace melliwax
