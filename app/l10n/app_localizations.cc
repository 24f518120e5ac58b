/*
 * Chooses between English and Chinese and supplies the texts that do not belong to a screen. A
 * locale name is cut down to its language subtag, brought to its current code and compared with
 * "zh"; other results mean English. The active language is one value for the process: setActive
 * stores it and then emits the change signal, so listeners that read active() see the new one. The
 * start-up error texts are picked by a parameter and do not depend on that value.
 */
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

// Written only by setActive, which keeps the value and the change signal in step.
AppLanguage activeLanguage = AppLanguage::english;

}  // namespace

// Lower-cases the code and looks it up once: "IW" becomes "iw" and then "he", while "EN" comes
// back as "en". The result is not looked up again, so a table row must name the final code.
// Regions are not cut off here; "iw_IL" would match no row and return "iw_il".
std::string AppLocalizations::canonicalLanguageCode(std::string_view code) {
  std::string lower(code);
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [deprecated, preferred] : deprecatedLanguageCodes) {
    if (lower == deprecated) return std::string(preferred);
  }
  return lower;
}

AppLanguage AppLocalizations::languageOfLocale(std::string_view locale) {
  // Cuts at the first separator, so "zh_Hans_CN" and "zh-TW" both leave "zh". Without a separator
  // the search gives npos and the whole name is kept; an empty name stays empty and ends up as
  // English.
  const std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
  const std::string code = canonicalLanguageCode(language);
  return code == "zh" ? AppLanguage::chinese : AppLanguage::english;
}

AppLanguage AppLocalizations::systemLanguage() {
  // GLib lists the names by preference and owns the array, so it is not freed here. Only the first
  // name counts: a list that starts with "fr" gives English even if "zh" follows.
  const gchar* const* names = g_get_language_names();
  return languageOfLocale(names && names[0] ? names[0] : "");
}

std::string_view AppLocalizations::codeOf(AppLanguage language) {
  // The indexes rely on the order of supportedLanguageCodes: "en" at 0, "zh" at 1.
  return supportedLanguageCodes[language == AppLanguage::chinese ? 1 : 0];
}

AppLanguage AppLocalizations::active() { return activeLanguage; }

void AppLocalizations::setActive(AppLanguage language) {
  // Setting the current language again is silent, so listeners are not made to relabel for
  // nothing.
  if (language == activeLanguage) return;
  activeLanguage = language;
  signalChanged().emit();
}

// A local static is built on first use, so a listener can connect however early it runs, and
// connecting and emitting reach the same signal.
sigc::signal<void()>& AppLocalizations::signalChanged() {
  static sigc::signal<void()> changed;
  return changed;
}

// Returns a copy of the text for the language active at the moment of the call. A label filled
// from it does not follow a later change; its owner has to call tr again.
std::string tr(std::string_view english, std::string_view chinese) {
  return std::string(AppLocalizations::isChinese() ? chinese : english);
}

const StartupErrorTexts& startupErrorTexts(AppLanguage language) {
  // The texts are matched to the struct's fields by position, and since all fields have the same
  // type the compiler does not notice two that are swapped. Adjacent literals join into one text:
  // a comma lost between two entries would merge them, move the later ones up a field and leave
  // quit empty.
  static constexpr StartupErrorTexts english{
      "melliwax could not start",
      "melliwax cannot open its database {path}: the file is not a melliwax database, or it was made by a "
      "build of melliwax with another key.\n\nWhat to do: if you copied the file from elsewhere, put the "
      "original back. To start again with no data, move the file out of its folder, then start melliwax "
      "again.\n\nThe file has been left as it was.",
      "The database {path} is damaged: the file is cut short or its contents are broken, so melliwax cannot "
      "read it.\n\nWhat to do: put back a copy from a backup, or move the file out of its folder to start "
      "again with no data, then start melliwax again.\n\nThe damaged file has been left as it was, for a "
      "rescue.",
      "melliwax is not allowed to read or write {path}: the file or its folder is read-only, or belongs to "
      "another user.\n\nWhat to do: give your user permission to read and write it (for example with "
      "\"chmod u+rw\"), or make the disk writable, then start melliwax again.\n\nIts contents have been "
      "left as they were.",
      "The disk that holds {path} is full, so melliwax cannot save anything.\n\nWhat to do: free some "
      "space on that disk, then start melliwax again.\n\nWhat was saved before has been left as it was.",
      "The database {path} is in use by another program, which has kept it locked for 30 seconds.\n\nWhat "
      "to do: close the other program (perhaps another melliwax, or a tool that has the file open), then "
      "start melliwax again.\n\nThe file has been left as it was.",
      "melliwax keeps its data in the folder {path}, but there is a file in its place.\n\nWhat to do: "
      "rename that file or move it elsewhere, then start melliwax again.\n\nThe file has been left as it "
      "was.",
      "melliwax expected a file at {path}, but there is a folder in its place.\n\nWhat to do: rename that "
      "folder or move it elsewhere, then start melliwax again.\n\nThe folder has been left as it was.",
      "Something unexpected stopped melliwax while it was starting.\n\nWhat to do: start melliwax again. If "
      "this happens again, send the log file with a description of the problem.",
      "The log file is {path}.",
      "No log file could be written; the details were printed on the standard output.",
      "Details: {detail}",
      "_Quit",
  };
  // Keeps the order of the English set and the same placeholders in each field. The underscore
  // marks the keyboard mnemonic; the Chinese label contains no Latin letter, so the Q is added in
  // brackets.
  static constexpr StartupErrorTexts chinese{
      "melliwax 无法启动",
      "melliwax 无法打开它的数据库 {path}：该文件不是 melliwax 的数据库，或是由使用其他密钥的 melliwax "
      "版本创建的。\n\n怎么办：如果这个文件是从别处复制来的，请放回原来的文件。如果想不带数据重新开始，"
      "请把该文件移出所在文件夹，然后重新启动 melliwax。\n\n该文件保持原样，未做任何改动。",
      "数据库 {path} 已损坏：文件被截断或内容已损坏，melliwax 无法读取。\n\n怎么办：从备份中放回一份副本，"
      "或把该文件移出所在文件夹以不带数据重新开始，然后重新启动 melliwax。\n\n损坏的文件保持原样，以便日后"
      "恢复。",
      "melliwax 无权读写 {path}：该文件或其所在文件夹是只读的，或属于其他用户。\n\n怎么办：为你的用户授予"
      "读写权限（例如使用 \"chmod u+rw\"），或让磁盘可写，然后重新启动 melliwax。\n\n其中的内容保持原样。",
      "存放 {path} 的磁盘已满，melliwax 无法保存任何内容。\n\n怎么办：在该磁盘上腾出一些空间，然后重新启动 "
      "melliwax。\n\n之前保存的内容保持原样。",
      "数据库 {path} 正被另一个程序使用，它已将该文件锁定 30 秒。\n\n怎么办：关闭那个程序（可能是另一个 "
      "melliwax，或打开了该文件的工具），然后重新启动 melliwax。\n\n该文件保持原样，未做任何改动。",
      "melliwax 把数据保存在文件夹 {path} 中，但该位置是一个文件。\n\n怎么办：将该文件重命名或移到别处，"
      "然后重新启动 melliwax。\n\n该文件保持原样，未做任何改动。",
      "melliwax 需要在 {path} 处找到一个文件，但该位置是一个文件夹。\n\n怎么办：将该文件夹重命名或移到别处，"
      "然后重新启动 melliwax。\n\n该文件夹保持原样，未做任何改动。",
      "melliwax 在启动时遇到了意外问题。\n\n怎么办：重新启动 melliwax。如果问题再次出现，请将日志文件连同"
      "问题描述一起发送给我们。",
      "日志文件：{path}",
      "无法写入日志文件；详细信息已输出到标准输出。",
      "详细信息：{detail}",
      "退出(_Q)",
  };
  // Both sets are static, so the returned reference and the views in it stay valid for the life of
  // the process.
  return language == AppLanguage::chinese ? chinese : english;
}

}  // namespace melliwax
