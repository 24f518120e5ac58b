#pragma once

#include <gtkmm/drawingarea.h>

#include <array>
#include <cstdint>
#include <string>

namespace melliwax {

// The week's focus minutes as seven bars, Monday first, drawn with cairo so they stay crisp
// at any scale. Each column holds the minutes (only above 0), the bar and the weekday name;
// the marked day's bar and name are dark honey brown.
class StorageWeeklyBarChart : public Gtk::DrawingArea {
 public:
  static constexpr double kMaxBarHeight = 120;
  static constexpr double kEmptyWeekBarHeight = 2;

  StorageWeeklyBarChart();
  ~StorageWeeklyBarChart() override;

  // `weekdays` are the seven short names; `unit` follows a minute count (" min").
  void setWeek(const std::array<std::int64_t, 7>& minutes, int markedDay,
               const std::array<std::string, 7>& weekdays, const std::string& unit);

  // The height of each bar: in proportion to the largest value, which gets the full height;
  // every bar is a thin line when the week is empty.
  static std::array<double, 7> barHeights(const std::array<std::int64_t, 7>& minutes);

  const std::array<std::int64_t, 7>& minutes() const { return minutes_; }
  int markedDay() const { return markedDay_; }
  // The colour a bar is drawn in (ARGB), by the rule above, in the current theme.
  std::uint32_t barColor(int day) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double centerX, double top,
                double maxWidth, double size, bool bold, std::uint32_t argb);

  std::array<std::int64_t, 7> minutes_{};
  int markedDay_ = 0;
  std::array<std::string, 7> weekdays_;
  std::string unit_;
  sigc::connection themeChanged_;
};

}  // namespace melliwax
