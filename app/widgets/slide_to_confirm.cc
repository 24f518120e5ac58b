/*
 * Follows one slide of the knob, begun by the pointer or the Right key, in position_, and draws
 * the knob at knobLeft_, which can trail behind while it glides. Both inputs move through moveBy,
 * which keeps the position on the track, and finish in settle, which either confirms or sends the
 * knob back. After construction knobLeft_ changes only through placeKnob. Once confirmed_ is set
 * it is never cleared, and drags and keys then change nothing.
 */
#include "widgets/slide_to_confirm.h"

#include <algorithm>
#include <numbers>

#include <gdk/gdkkeysyms.h>
#include <pangomm/layout.h>

#include "theme/app_typography.h"
#include "theme/css_color.h"
#include "widgets/app_icons.h"
#include "widgets/focus_palette.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr auto knobMove = std::chrono::milliseconds(250);
// Fixed, not derived from the geometry: the default 46 pixel knob covers 4 to 50 of the 56 pixel
// height.
constexpr double knobTop = 4;
constexpr double labelSize = 15;
constexpr int labelWeight = 600;
// Four presses of the Right arrow walk the knob to the end.
constexpr double keyboardSteps = 4;

// Unpacks alpha from the top byte, which Cairo takes last: 0x80FF0000 becomes red 1, green 0, blue
// 0 and alpha about 0.5.
void addStop(const Cairo::RefPtr<Cairo::LinearGradient>& gradient, double offset, std::uint32_t argb) {
  gradient->add_color_stop_rgba(offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

SlideToConfirm::SlideToConfirm(std::function<void()> onConfirmed, const std::string& label, char32_t icon,
                               Geometry geometry)
    : onConfirmed_(std::move(onConfirmed)),
      label_(label),
      icon_(icon),
      geometry_(geometry),
      knobLeft_(geometry.padding) {
  set_size_request(-1, static_cast<int>(geometry_.height));
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  get_style_context()->add_class("slide-to-confirm");
  setAccessibleName(*this, label);
  get_accessible()->set_role(Atk::ROLE_SLIDER);

  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_drag_begin().connect([this](double, double) { dragBegin(); });
  drag_->signal_drag_update().connect([this](double offsetX, double) { dragUpdate(offsetX); });
  drag_->signal_drag_end().connect([this](double, double) { settle(); });
  // A cancelled drag settles like a released one. Should both signals arrive, the second finds
  // dragging_ off and does nothing.
  drag_->signal_cancel().connect([this](GdkEventSequence*) { settle(); });
}

void SlideToConfirm::setLabel(const std::string& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(*this, label);
  queue_draw();
}

// With the default geometry a 300 pixel wide control gives 300 - 46 - 12 = 242, so the end
// position is 248. The floor of 1 covers a control not yet allocated or too narrow; without it the
// clamp in moveBy could get an upper bound below its lower one.
double SlideToConfirm::travel() const {
  return std::max(1.0, get_allocated_width() - geometry_.knobSize - 2 * geometry_.padding);
}

void SlideToConfirm::on_realize() {
  Gtk::DrawingArea::on_realize();
  // The window exists only once the base class has realized the widget.
  get_window()->set_cursor(Gdk::Cursor::create(get_display(), "ew-resize"));
}

void SlideToConfirm::dragBegin() {
  if (confirmed_) return;
  grab_focus();
  dragging_ = true;
  // A drag starts from the left end even if the knob is still gliding back or a keyboard slide had
  // moved it.
  position_ = geometry_.padding;
  lastOffsetX_ = 0;
  placeKnob(false);
}

void SlideToConfirm::dragUpdate(double offsetX) {
  if (confirmed_ || !dragging_) return;
  // The gesture reports the whole distance since the press, while moveBy takes a step. Clamping
  // step by step makes the knob turn back as soon as the pointer does: with an end at 248, offsets
  // 300 and then 290 give 248 and then 238.
  moveBy(offsetX - lastOffsetX_);
  lastOffsetX_ = offsetX;
}

void SlideToConfirm::moveBy(double dx) {
  position_ = std::clamp(position_ + dx, geometry_.padding, endPosition());
  placeKnob(false);
}

void SlideToConfirm::settle() {
  if (confirmed_ || !dragging_) return;
  const double reached = position_;
  dragging_ = false;
  // The last pixel counts as the end, so rounding can't spoil a full slide. Both flags are set
  // before placeKnob, which picks its target from them.
  if (reached >= endPosition() - 1) confirmed_ = true;
  placeKnob(true);
  // Runs last, so the callback already sees confirmed() true and dragging() false.
  if (confirmed_ && onConfirmed_) onConfirmed_();
}

void SlideToConfirm::placeKnob(bool animated) {
  const double target = confirmed_ ? endPosition() : dragging_ ? position_ : geometry_.padding;
  // A glide still running would go on overwriting knobLeft_, so it stops before the new place is
  // set.
  knobAnimation_.stop();
  if (!animated || target == knobLeft_) {
    knobLeft_ = target;
    queue_draw();
    return;
  }
  // Starts from where the knob is drawn now, so a glide begun in the middle of another doesn't
  // jump.
  const double from = knobLeft_;
  knobAnimation_.start(knobMove, easeOutCubic, [this, from, target](double t) {
    knobLeft_ = from + (target - from) * t;
    queue_draw();
  });
}

bool SlideToConfirm::on_key_press_event(GdkEventKey* event) {
  if (confirmed_) return false;
  // On a 300 pixel wide control the step is 60.5, and the knob goes from 6 to 66.5, 127, 187.5 and
  // 248, where the fourth press settles and confirms.
  const double step = travel() / keyboardSteps;
  switch (event->keyval) {
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      // The first press opens a slide just as dragBegin does; dragging_ stays on between presses.
      if (!dragging_) {
        dragging_ = true;
        position_ = geometry_.padding;
      }
      moveBy(step);
      if (position_ >= endPosition() - 1) settle();
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      // Swallowed even with no slide under way, so the key doesn't move the focus to a
      // neighbouring widget.
      if (!dragging_) return true;
      moveBy(-step);
      // Back at the start, settle ends the slide without confirming.
      if (position_ <= geometry_.padding) settle();
      return true;
    default:
      return false;
  }
}

bool SlideToConfirm::on_focus_out_event(GdkEventFocus* event) {
  // A keyboard slide left half-way springs back, as a released drag does; a pointer drag
  // keeps its own course.
  if (!drag_->is_active()) settle();
  return Gtk::DrawingArea::on_focus_out_event(event);
}

void SlideToConfirm::drawKnob(const Cairo::RefPtr<Cairo::Context>& cr, double left, double top) {
  const double size = geometry_.knobSize;
  const double radius = size / 2;
  const double cx = left + radius;
  const double cy = top + radius;

  // A soft shadow lifts the knob off the glass.
  cr->save();
  // Centred 2 pixels below the knob; it begins to fade at 0.6 of the radius, under the knob, and
  // is gone 6 pixels past its edge.
  auto shadow = Cairo::RadialGradient::create(cx, cy + 2, radius * 0.6, cx, cy + 2, radius + 6);
  shadow->add_color_stop_rgba(0, 0, 0, 0, 0.28);
  shadow->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->set_source(shadow);
  cr->arc(cx, cy + 2, radius + 6, 0, 2 * std::numbers::pi);
  cr->fill();
  cr->restore();

  cr->save();
  // Lighter at the top, as if lit from above.
  auto gold = Cairo::LinearGradient::create(left, top, left, top + size);
  addStop(gold, 0, blend(FocusPalette::honeyGold, FocusPalette::nearWhite, 0.3));
  addStop(gold, 1, FocusPalette::honeyGold);
  cr->set_source(gold);
  cr->arc(cx, cy, radius, 0, 2 * std::numbers::pi);
  cr->fill();
  cr->set_line_width(1);
  cr->set_source_rgba(1, 1, 1, 0.35);
  // Half a pixel in, so the one pixel rim stays inside the knob's edge.
  cr->arc(cx, cy, radius - 0.5, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->restore();

  const double iconSize = 22;
  cr->save();
  cr->translate(cx - iconSize / 2, cy - iconSize / 2);
  drawIcon(cr, confirmed_ ? AppIcons::check : icon_, iconSize, FocusPalette::darkHoney);
  cr->restore();
}

bool SlideToConfirm::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Painted from back to front: glass, label, focus ring, then the knob, which covers the label as
  // it passes.
  glass_.paint(cr);

  auto layout = create_pango_layout(label_);
  layout->set_font_description(AppTypography::font(labelSize, labelWeight));
  int textWidth = 0;
  int textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  cr->save();
  cr->set_source_rgba(1, 1, 1, 0.85);
  cr->move_to((width - textWidth) / 2, (height - textHeight) / 2);
  layout->show_in_cairo_context(cr);
  cr->restore();

  if (has_visible_focus()) {
    cr->save();
    cr->set_line_width(2);
    cr->set_source_rgba(1, 1, 1, 0.7);
    // Inset by 2, the 2 pixel stroke covers pixels 1 to 3 and isn't cut off at the widget's
    // border.
    pillPath(cr, 2, 2, width - 4, height - 4);
    cr->stroke();
    cr->restore();
  }

  drawKnob(cr, knobLeft_, knobTop);
  return true;
}

}  // namespace melliwax
