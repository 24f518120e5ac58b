#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

namespace melliwax {

// Codepoints of the Material Icons font (Debian's fonts-material-design-icons-iconfont, family
// "Material Icons"). Names follow the Material icon names; an "...Outlined" name is the outlined
// style where the font has one and the regular glyph otherwise, since the font carries one style.
struct AppIcons {
  static constexpr const char* fontFamily = "Material Icons";

  // Navigation
  static constexpr char32_t timerOutlined = 0xe425;
  static constexpr char32_t localFloristOutlined = 0xe545;
  static constexpr char32_t inventory2Outlined = 0xe1a1;
  static constexpr char32_t personOutlined = 0xe7ff;

  // Garden icons, in the order the garden editor offers them, and the fallback "yard"
  static constexpr char32_t mailOutline = 0xe0e1;
  static constexpr char32_t descriptionOutlined = 0xe873;
  static constexpr char32_t menuBookOutlined = 0xea19;
  static constexpr char32_t manageSearch = 0xf02f;
  static constexpr char32_t code = 0xe86f;
  static constexpr char32_t forumOutlined = 0xe0bf;
  static constexpr char32_t tableChartOutlined = 0xe265;
  static constexpr char32_t editNote = 0xe745;
  static constexpr char32_t autoStoriesOutlined = 0xe666;
  static constexpr char32_t coPresentOutlined = 0xeaf0;
  static constexpr char32_t translate = 0xe8e2;
  static constexpr char32_t editOutlined = 0xe3c9;
  static constexpr char32_t paletteOutlined = 0xe40a;
  static constexpr char32_t piano = 0xe521;
  static constexpr char32_t factCheckOutlined = 0xf0c5;
  static constexpr char32_t restaurantOutlined = 0xe56c;
  static constexpr char32_t selfImprovement = 0xea78;
  static constexpr char32_t extensionOutlined = 0xe87b;
  static constexpr char32_t yard = 0xf089;

  // Timer, focus and break
  static constexpr char32_t timer = 0xe425;
  static constexpr char32_t playArrow = 0xe037;
  static constexpr char32_t playCircle = 0xe1c4;
  static constexpr char32_t pause = 0xe034;
  static constexpr char32_t powerSettingsNew = 0xe8ac;
  static constexpr char32_t volumeUp = 0xe050;
  static constexpr char32_t volumeOff = 0xe04f;
  static constexpr char32_t chevronLeft = 0xe5cb;
  static constexpr char32_t chevronRight = 0xe5cc;
  static constexpr char32_t expandMore = 0xe5cf;
  static constexpr char32_t restartAlt = 0xf053;
  static constexpr char32_t checkCircle = 0xe86c;
  static constexpr char32_t radioButtonChecked = 0xe837;
  static constexpr char32_t radioButtonUnchecked = 0xe836;
  static constexpr char32_t checkCircleOutline = 0xe92d;
  static constexpr char32_t check = 0xe5ca;
  static constexpr char32_t hive = 0xeaa6;
  static constexpr char32_t localFireDepartment = 0xef55;

  // Sounds
  static constexpr char32_t notificationsActive = 0xe7f7;
  static constexpr char32_t musicNote = 0xe405;
  static constexpr char32_t alarm = 0xe855;
  static constexpr char32_t waterDrop = 0xe798;
  static constexpr char32_t forest = 0xea99;
  static constexpr char32_t waves = 0xe176;
  static constexpr char32_t air = 0xefd8;

  // Gardens, flowers and harvests
  static constexpr char32_t add = 0xe145;
  static constexpr char32_t star = 0xe838;
  static constexpr char32_t eco = 0xea35;
  static constexpr char32_t localFlorist = 0xe545;
  static constexpr char32_t dragIndicator = 0xe945;
  static constexpr char32_t dragHandle = 0xe25d;
  static constexpr char32_t hexagonOutlined = 0xeb39;
  static constexpr char32_t linkOff = 0xe16f;
  static constexpr char32_t deleteOutline = 0xe92e;
  static constexpr char32_t edit = 0xe3c9;
  static constexpr char32_t today = 0xe8df;
  static constexpr char32_t calendarToday = 0xe935;
  static constexpr char32_t calendarMonth = 0xebcc;

  // Statistics and the weekly report
  static constexpr char32_t schedule = 0xe8b5;
  static constexpr char32_t share = 0xe80d;
  static constexpr char32_t trendingUp = 0xe8e5;
  static constexpr char32_t trendingDown = 0xe8e3;
  static constexpr char32_t trendingFlat = 0xe8e4;
  static constexpr char32_t autoAwesome = 0xe65f;
  static constexpr char32_t flag = 0xe153;
  static constexpr char32_t insights = 0xf092;
  static constexpr char32_t emojiEvents = 0xea23;
  static constexpr char32_t bolt = 0xea0b;

  // Account, profile and about
  static constexpr char32_t emailOutlined = 0xe0e1;
  static constexpr char32_t lockOutline = 0xe899;
  static constexpr char32_t visibility = 0xe8f4;
  static constexpr char32_t visibilityOff = 0xe8f5;
  static constexpr char32_t errorOutline = 0xe001;
  static constexpr char32_t person = 0xe7fd;
  static constexpr char32_t badge = 0xea67;
  static constexpr char32_t notifications = 0xe7f4;
  static constexpr char32_t notificationsOff = 0xe7f6;
  static constexpr char32_t cloudSync = 0xeb5a;
  static constexpr char32_t cloudDone = 0xe2bf;
  static constexpr char32_t cloudOff = 0xe2c1;
  static constexpr char32_t sync = 0xe627;
  static constexpr char32_t syncProblem = 0xe629;
  static constexpr char32_t deleteForever = 0xe92b;
  static constexpr char32_t login = 0xea77;
  static constexpr char32_t logout = 0xe9ba;
  static constexpr char32_t darkMode = 0xe51c;
  static constexpr char32_t lightMode = 0xe518;
  static constexpr char32_t brightnessAuto = 0xe1ab;
  static constexpr char32_t language = 0xe894;
  static constexpr char32_t translateLanguage = 0xe8e2;
  static constexpr char32_t coffee = 0xefef;
  static constexpr char32_t infoOutline = 0xe88f;
  static constexpr char32_t feedbackOutlined = 0xe87f;
  static constexpr char32_t privacyTip = 0xf0dc;
  static constexpr char32_t gavel = 0xe90e;
  static constexpr char32_t openInNew = 0xe89e;
  static constexpr char32_t rocketLaunch = 0xeb9b;
  static constexpr char32_t refresh = 0xe5d5;
  static constexpr char32_t arrowBack = 0xe5c4;
  static constexpr char32_t close = 0xe5cd;

  // The codepoint of an icon that is kept as its Material name (the garden icon keys, the navigation
  // and sound icons: "mail_outline", "timer_outlined", ...); none for any other name.
  static std::optional<char32_t> byName(std::string_view name);
};

// An icon glyph as a widget: `size` logical pixels square, drawn in the given colour or, without
// one, in the widget's CSS colour (so a style class or the parent's colour tints it).
class IconView : public Gtk::DrawingArea {
 public:
  IconView(char32_t codepoint, double size, std::optional<std::uint32_t> argb = std::nullopt);

  void setIcon(char32_t codepoint);
  void setColor(std::optional<std::uint32_t> argb);
  char32_t icon() const { return codepoint_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  char32_t codepoint_;
  double size_;
  std::optional<std::uint32_t> argb_;
};

// A managed icon widget (owned by the container it is added to), coloured by the CSS class
// (none: the inherited text colour) or by an ARGB colour.
IconView* makeIcon(char32_t codepoint, double size, const std::string& cssClass = {});
IconView* makeIcon(char32_t codepoint, double size, std::uint32_t argb);

// Draws the glyph centred in the size x size square at the origin of `cr`.
void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, char32_t codepoint, double size, std::uint32_t argb);

}  // namespace melliwax
