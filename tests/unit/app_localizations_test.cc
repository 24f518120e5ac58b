#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace melliwax {
namespace {

TEST(AppLocalizationsTest, LanguageOfLocale) {
  const struct {
    const char* locale;
    AppLanguage expected;
  } cases[]{
      {"en", AppLanguage::english},
      {"en_US", AppLanguage::english},
      {"en_GB.UTF-8", AppLanguage::english},
      {"zh", AppLanguage::chinese},
      {"zh_Hans_CN", AppLanguage::chinese},
      {"zh-TW", AppLanguage::chinese},
      {"zh_HK.UTF-8", AppLanguage::chinese},
      {"ZH_cn", AppLanguage::chinese},
      {"fr", AppLanguage::english},
      {"fr_FR@euro", AppLanguage::english},
      {"iw", AppLanguage::english},
      {"C", AppLanguage::english},
      {"", AppLanguage::english},
      {"zhx", AppLanguage::english},
  };
  for (const auto& c : cases) EXPECT_EQ(AppLocalizations::languageOfLocale(c.locale), c.expected) << c.locale;
}

TEST(AppLocalizationsTest, DeprecatedCodesMapToTheirPreferredValue) {
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("iw"), "he");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("IN"), "id");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("ji"), "yi");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("jw"), "jv");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("mo"), "ro");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("tlw"), "weo");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("zh"), "zh");
  EXPECT_EQ(AppLocalizations::canonicalLanguageCode("he"), "he");
}

TEST(AppLocalizationsTest, ActiveLanguagePicksTextsAndSignalsChanges) {
  int changes = 0;
  sigc::connection connection = AppLocalizations::signalChanged().connect([&] { ++changes; });
  AppLocalizations::setActive(AppLanguage::english);
  EXPECT_EQ(tr("Timer", "计时"), "Timer");
  EXPECT_EQ(changes, 0);

  AppLocalizations::setActive(AppLanguage::chinese);
  EXPECT_TRUE(AppLocalizations::isChinese());
  EXPECT_EQ(tr("Timer", "计时"), "计时");
  EXPECT_EQ(AppLocalizations::codeOf(AppLocalizations::active()), "zh");
  AppLocalizations::setActive(AppLanguage::chinese);
  EXPECT_EQ(changes, 1);

  AppLocalizations::setActive(AppLanguage::english);
  EXPECT_EQ(changes, 2);
  connection.disconnect();
}

}  // namespace
}  // namespace melliwax
