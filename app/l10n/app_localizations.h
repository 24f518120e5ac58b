#pragma once

#include <array>
#include <string>
#include <string_view>

#include <sigc++/sigc++.h>

namespace melliwax {

// The two languages of the user interface. Screens carry both texts and choose one inline.
enum class AppLanguage { english, chinese };

class AppLocalizations {
 public:
  static constexpr std::array<std::string_view, 2> supportedLanguageCodes{"en", "zh"};

  // The current code for a language code, lower case: deprecated codes of the IANA language
  // subtag registry map to their preferred value ("iw" -> "he", "in" -> "id", ...).
  static std::string canonicalLanguageCode(std::string_view code);

  // The language of a locale name in any of the usual spellings ("zh_Hans_CN", "zh-TW",
  // "en_US.UTF-8", "sr@latin"): Chinese when its language is "zh" whatever the script or region,
  // English when it is "en" and for anything unsupported or empty.
  static AppLanguage languageOfLocale(std::string_view locale);

  // The language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
  static AppLanguage systemLanguage();

  static std::string_view codeOf(AppLanguage language);

  // The process-wide language of the interface; English until set.
  static AppLanguage active();
  static void setActive(AppLanguage language);
  static bool isChinese() { return active() == AppLanguage::chinese; }

  // Emitted after the active language changed.
  static sigc::signal<void()>& signalChanged();
};

// The text of the active language.
std::string tr(std::string_view english, std::string_view chinese);

// The texts of the start-up error window. It can appear before the stored language has been
// read, so it is given a language rather than following the active one. In the texts,
// "{path}" stands for the file or folder concerned and "{detail}" for the error's own words.
struct StartupErrorTexts {
  std::string_view title;
  std::string_view wrongKey;
  std::string_view damaged;
  std::string_view noPermission;
  std::string_view diskFull;
  std::string_view inUse;
  std::string_view folderIsFile;
  std::string_view fileIsFolder;
  std::string_view unexpected;
  std::string_view logFile;
  std::string_view noLogFile;
  std::string_view details;
  std::string_view quit;
};
const StartupErrorTexts& startupErrorTexts(AppLanguage language);

}  // namespace melliwax
