#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <optional>

#include "widgets/frame_animation.h"

namespace melliwax {

// Shared by the ring and the bar: a value in 0..1, or none for an endless spinner/sweep,
// drawn in the theme's primary colour unless a colour is set.
class ProgressIndicator : public Gtk::DrawingArea {
 public:
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  // ARGB; none follows the theme.
  void setColor(std::optional<std::uint32_t> argb);
  // The endless variant moves while shown, unless the desktop has animations turned off; it then
  // stands still at its first frame.
  bool spinning() const { return tickId_ != 0; }

 protected:
  ProgressIndicator();
  ~ProgressIndicator() override;
  std::uint32_t color() const;
  std::uint32_t trackColor() const;
  // Seconds since the spinner started, for the endless variant.
  double phase() const { return phase_; }

 private:
  static gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
  void updateTicking();

  std::optional<double> value_;
  std::optional<std::uint32_t> color_;
  guint tickId_ = 0;
  gint64 startUs_ = -1;
  double phase_ = 0;
  sigc::connection themeChanged_;
  sigc::connection animationsChanged_;
};

class ProgressRing : public ProgressIndicator {
 public:
  explicit ProgressRing(int diameter = 40, double strokeWidth = 4);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double strokeWidth_;
};

// A rounded bar, 8 high unless told otherwise.
class LinearProgress : public ProgressIndicator {
 public:
  explicit LinearProgress(int height = 8);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace melliwax
