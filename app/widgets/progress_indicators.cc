/*
 * Paints a ring and a bar that show either a set value or an endless motion. The base class keeps
 * the value, the colour and a frame-clock callback; each tick updates phase_ and queues a redraw,
 * and the drawing methods derive their shape from value() or phase(). Setting a value, mapping the
 * widget and changing the desktop's animation setting all lead to updateTicking, which starts or
 * stops the callback.
 */
#include "widgets/progress_indicators.h"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "theme/theme_state.h"
#include "widgets/animations_enabled.h"

namespace melliwax {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

void roundedBar(const Cairo::RefPtr<Cairo::Context>& cr, double x, double width, double height) {
  // Half the shorter side as radius gives round ends; a bar narrower than it is high becomes a
  // circle.
  const double radius = std::min(height / 2, width / 2);
  cr->begin_new_sub_path();
  cr->arc(x + width - radius, height / 2, radius, -M_PI / 2, M_PI / 2);
  cr->arc(x + radius, height / 2, radius, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

ProgressIndicator::ProgressIndicator() {
  themeChanged_ = signalThemeChanged().connect([this] { queue_draw(); });
  animationsChanged_ =
      get_settings()->property_gtk_enable_animations().signal_changed().connect([this] { updateTicking(); });
  signal_map().connect([this] { updateTicking(); });
  signal_unmap().connect([this] {
    if (tickId_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
    tickId_ = 0;
  });
}

ProgressIndicator::~ProgressIndicator() {
  // Both signal sources can outlive the widget, and sigc does not track the `this` captured in the
  // lambdas.
  themeChanged_.disconnect();
  animationsChanged_.disconnect();
}

void ProgressIndicator::setValue(std::optional<double> value) {
  if (value) value = std::clamp(*value, 0.0, 1.0);
  value_ = value;
  updateTicking();
  queue_draw();
}

void ProgressIndicator::setColor(std::optional<std::uint32_t> argb) {
  color_ = argb;
  queue_draw();
}

std::uint32_t ProgressIndicator::color() const { return color_ ? *color_ : activeColorScheme().primary; }

std::uint32_t ProgressIndicator::trackColor() const { return activeColorScheme().surfaceContainerHighest; }

void ProgressIndicator::updateTicking() {
  const bool wanted = !value_ && get_mapped() && animationsEnabled(*this);
  if (wanted && tickId_ == 0) {
    // Makes the next tick take its own frame time as zero, so the motion restarts at phase 0.
    startUs_ = -1;
    tickId_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &ProgressIndicator::tick, this, nullptr);
  } else if (!wanted && tickId_ != 0) {
    gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
    tickId_ = 0;
  }
}

gboolean ProgressIndicator::tick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<ProgressIndicator*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->startUs_ < 0) self->startUs_ = now;
  self->phase_ = (now - self->startUs_) / 1e6;
  self->queue_draw();
  return G_SOURCE_CONTINUE;
}

ProgressRing::ProgressRing(int diameter, double strokeWidth) : strokeWidth_(strokeWidth) {
  set_size_request(diameter, diameter);
  get_style_context()->add_class("kit-progress-ring");
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // A stroke reaches half its width beyond the path: a box of 40 with a stroke of 4 needs radius
  // 18.
  const double radius = (std::min(width, height) - strokeWidth_) / 2;
  cr->set_line_width(strokeWidth_);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  double from = -M_PI / 2;
  double sweep = 0;
  if (value()) {
    setSource(cr, trackColor());
    cr->arc(width / 2, height / 2, radius, 0, 2 * M_PI);
    cr->stroke();
    sweep = *value() * 2 * M_PI;
  } else {
    // An arc that grows and shrinks while it turns.
    from += phase() * 2 * M_PI * 0.8;
    // The arc grows from 0.15 of the circle at phase 0 to 0.75 at phase 1 and is back at 0.15 at
    // phase 2.
    sweep = (0.15 + 0.6 * (0.5 - 0.5 * std::cos(phase() * M_PI))) * 2 * M_PI;
  }
  // Skipped at value 0, where the round caps could leave a dot.
  if (sweep > 0) {
    setSource(cr, color());
    cr->arc(width / 2, height / 2, radius, from, from + sweep);
    cr->stroke();
  }
  return true;
}

LinearProgress::LinearProgress(int height) {
  set_size_request(-1, height);
  get_style_context()->add_class("kit-linear-progress");
}

bool LinearProgress::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  setSource(cr, trackColor());
  roundedBar(cr, 0, width, height);
  cr->fill();
  double from = 0;
  double length = 0;
  if (value()) {
    length = *value() * width;
  } else {
    const double t = std::fmod(phase(), 1.6) / 1.6;
    // The segment starts just outside the left edge and ends just outside the right: at width 200
    // it runs from -80 to 200 with length 80.
    from = (t * 1.4 - 0.4) * width;
    length = 0.4 * width;
  }
  if (length <= 0) return true;
  cr->save();
  roundedBar(cr, 0, width, height);
  cr->clip();
  setSource(cr, color());
  // Keeps a small value visible as a dot: 0.01 of 200 is 2, widened to the bar's height of 8.
  roundedBar(cr, from, std::max(length, height), height);
  cr->fill();
  cr->restore();
  return true;
}

}  // namespace melliwax
