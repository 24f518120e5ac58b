/*
 * Draws a week of minutes as seven bars with a value above and a weekday below. setWeek() stores
 * the data, describes it for assistive technology and queues a redraw; on_draw() then works out
 * heights and colours afresh from the stored week and the current theme. A theme change therefore
 * needs nothing but another redraw. barHeights() and barColor() hold the rules apart from the
 * drawing, so they can be queried without a cairo context.
 */
#include "widgets/storage_weekly_bar_chart.h"

#include <pangomm/layout.h>

#include <algorithm>

#include "theme/theme_state.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr double kLabelHeight = 18;
constexpr double kLabelGap = 6;
constexpr double kNameGap = 8;
constexpr double kNameHeight = 18;
constexpr double kBarWidth = 22;
// From top to bottom: 18 for the value, 6 gap, 120 for the tallest bar, 8 gap and 18 for the name,
// 170 in total. on_draw() places its parts by the same constants, so a new part must be added here
// too.
constexpr double kHeight =
    kLabelHeight + kLabelGap + StorageWeeklyBarChart::kMaxBarHeight + kNameGap + kNameHeight;

constexpr std::uint32_t kHoney = 0xFFF5C518;
constexpr std::uint32_t kDarkHoney = 0xFF8A5A00;
constexpr std::uint32_t kDarkHoneyOnDark = 0xFFFFB877;

// Splits 0xAARRGGBB into bytes and maps 0-255 to the 0-1 range cairo expects.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

std::uint32_t markedColor() { return isDark() ? kDarkHoneyOnDark : kDarkHoney; }

}  // namespace

StorageWeeklyBarChart::StorageWeeklyBarChart() {
  get_style_context()->add_class("storage-bar-chart");
  // A width of -1 sets no minimum; the columns divide whatever width the parent gives.
  set_size_request(-1, static_cast<int>(kHeight));
  themeChanged_ = signalThemeChanged().connect([this] { queue_draw(); });
}

// The handler is a lambda holding a bare `this`, which sigc++ cannot track, so without this the
// theme signal would call into a destroyed chart.
StorageWeeklyBarChart::~StorageWeeklyBarChart() { themeChanged_.disconnect(); }

// The arrays share one index, 0 to 6. A `markedDay` outside that range marks no day.
void StorageWeeklyBarChart::setWeek(const std::array<std::int64_t, 7>& minutes, int markedDay,
                                    const std::array<std::string, 7>& weekdays, const std::string& unit) {
  minutes_ = minutes;
  markedDay_ = markedDay;
  weekdays_ = weekdays;
  unit_ = unit;
  std::string described;
  for (std::size_t i = 0; i < 7; ++i) {
    if (i > 0) described += ", ";
    // Zero days are spoken too, although no value is drawn for them: "Mon 0 min, Tue 25 min".
    described += weekdays_[i] + " " + std::to_string(minutes_[i]) + unit_;
  }
  setAccessibleName(*this, described);
  queue_draw();
}

std::array<double, 7> StorageWeeklyBarChart::barHeights(const std::array<std::int64_t, 7>& minutes) {
  const std::int64_t largest = *std::max_element(minutes.begin(), minutes.end());
  std::array<double, 7> heights{};
  for (std::size_t i = 0; i < 7; ++i) {
    // The cast keeps the division from truncating to 0. With a largest value of 60, 30 minutes
    // give 30 / 60 * 120 = 60 pixels; a negative count is treated as 0. When no day is above 0 the
    // division is skipped and each bar gets the thin line's height.
    heights[i] = largest > 0
                     ? static_cast<double>(std::max<std::int64_t>(minutes[i], 0)) / largest * kMaxBarHeight
                     : kEmptyWeekBarHeight;
  }
  return heights;
}

// `day` must be 0 to 6, as it indexes the array unchecked. An empty day is grey even when marked.
std::uint32_t StorageWeeklyBarChart::barColor(int day) const {
  if (minutes_[static_cast<std::size_t>(day)] <= 0) return activeColorScheme().outlineVariant;
  return day == markedDay_ ? markedColor() : kHoney;
}

void StorageWeeklyBarChart::drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text,
                                     double centerX, double top, double maxWidth, double size, bool bold,
                                     std::uint32_t argb) {
  auto layout = create_pango_layout(text);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_size(static_cast<int>(size * PANGO_SCALE));
  font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_MEDIUM);
  layout->set_font_description(font);
  int width = 0;
  int height = 0;
  layout->get_pixel_size(width, height);
  // Shrinks to fit the column rather than spilling into the next one.
  double scale = width > maxWidth && width > 0 ? maxWidth / width : 1.0;
  cr->save();
  setColor(cr, argb);
  // Centres the scaled text on centerX and within a band of kLabelHeight starting at `top`. A text
  // 60 wide in a column of 40 is scaled by 2/3 and starts 20 left of the centre.
  cr->translate(centerX - width * scale / 2, top + (kLabelHeight - height * scale) / 2);
  cr->scale(scale, scale);
  cr->move_to(0, 0);
  layout->show_in_cairo_context(cr);
  cr->restore();
}

bool StorageWeeklyBarChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double column = width / 7;
  // The bars stand on y = 144. A full bar starts at y = 24, which leaves exactly the 24 pixels its
  // value and gap need.
  const double baseline = kLabelHeight + kLabelGap + kMaxBarHeight;
  const auto heights = barHeights(minutes_);
  const ColorScheme& scheme = activeColorScheme();
  for (int i = 0; i < 7; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const double center = column * i + column / 2;
    const double barWidth = std::min(kBarWidth, column - 8);
    const double top = baseline - heights[index];
    setColor(cr, barColor(i));
    // Limits the corner to half the bar's width and height, so the 2 pixel line of an empty week
    // gets a radius of 1 rather than arcs that overshoot it.
    const double radius = std::min({6.0, barWidth / 2, heights[index] / 2});
    const double left = center - barWidth / 2;
    // Starts without a current point. drawText() can leave one behind, since cairo's save and
    // restore do not cover the path, and the first arc would be joined to it by a line.
    cr->begin_new_sub_path();
    cr->arc(left + radius, top + radius, radius, M_PI, 1.5 * M_PI);
    cr->arc(left + barWidth - radius, top + radius, radius, 1.5 * M_PI, 2 * M_PI);
    cr->line_to(left + barWidth, baseline);
    cr->line_to(left, baseline);
    cr->close_path();
    cr->fill();
    if (minutes_[index] > 0) {
      drawText(cr, std::to_string(minutes_[index]) + unit_, center, top - kLabelGap - kLabelHeight,
               column - 2, 11, false, scheme.onSurfaceVariant);
    }
    const bool marked = i == markedDay_;
    drawText(cr, weekdays_[index], center, baseline + kNameGap, column - 2, 12, marked,
             marked ? markedColor() : scheme.onSurfaceVariant);
  }
  return true;
}

}  // namespace melliwax
