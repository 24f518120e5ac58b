/*
 * A row that slides its content aside to uncover an action button. The state is a single number,
 * offset_, the pixels uncovered: dragging sets it directly, open() and close() animate it, and
 * setOffset() is where it changes. That call queues a resize, and the overlay's position handler
 * then places the button and the content from the new offset. Direction is handled at the edges,
 * in the drag and the placement, so offset_ is never negative in either text direction.
 */
#include "widgets/swipe_action_row.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "widgets/app_icons.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {
// Pixels of sideways movement before a press counts as a swipe.
constexpr double kClaimDistance = 8;
}

SwipeActionRow::SwipeActionRow(Gtk::Widget& content, SwipeAction action)
    : content_(content), action_(std::move(action)) {
  get_style_context()->add_class("kit-swipe-row");
  background_.get_style_context()->add_class("kit-swipe-background");
  add(background_);

  auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  face->set_valign(Gtk::ALIGN_CENTER);
  face->set_halign(Gtk::ALIGN_CENTER);
  if (action_.icon != 0) face->pack_start(*makeIcon(action_.icon, 22), false, false);
  auto* label = Gtk::manage(new Gtk::Label(action_.label));
  label->get_style_context()->add_class("label-large");
  face->pack_start(*label, false, false);
  button_.add(*face);
  button_.get_style_context()->add_class("kit-swipe-action");
  setAccessibleName(button_, action_.label);
  button_.signal_clicked().connect([this] {
    // Closing comes first, so this handler uses nothing of the row once the action has run. An
    // empty `run` just closes the row.
    close();
    if (action_.run) action_.run();
  });
  add_overlay(button_);
  // Later overlays lie on top, so adding the content after the button is what makes it cover the
  // action.
  add_overlay(content_);

  // Connected ahead of the default handler (the final `false`), which would otherwise place the
  // children itself. In a row 400 wide the button is 120 wide at x = 280; with an offset of 50 the
  // content sits at x = -50, or at 50 in right-to-left text, and keeps its full width.
  signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& where) {
        const int width = get_allocated_width();
        const int height = get_allocated_height();
        const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
        if (child == &button_) {
          const int actionWide = static_cast<int>(std::lround(actionWidth()));
          where = Gdk::Rectangle(rtl ? 0 : width - actionWide, 0, actionWide, height);
          return true;
        }
        if (child == &content_) {
          const int shift = static_cast<int>(std::lround(offset_));
          where = Gdk::Rectangle(rtl ? shift : -shift, 0, width, height);
          return true;
        }
        return false;
      },
      false);

  drag_ = Gtk::GestureDrag::create(*this);
  // The capture phase lets the row see the drag before its children do. They still get their
  // clicks, because the sequence is not claimed until the movement proves to be a swipe.
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  drag_->signal_drag_begin().connect([this](double, double) {
    // Stops a running slide so that it doesn't fight the finger; the drag continues from wherever
    // the content is.
    animation_.stop();
    swiping_ = false;
    startOffset_ = offset_;
  });
  drag_->signal_drag_update().connect([this](double dx, double dy) {
    if (!swiping_) {
      // A move of 10 across and 4 down claims the drag; 10 across and 12 down is left to others,
      // such as a scrolling list.
      if (std::abs(dx) < kClaimDistance || std::abs(dx) < std::abs(dy)) return;
      swiping_ = true;
      drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    }
    // Towards the start side is leftwards, or rightwards in right-to-left text.
    const double towardsStart = get_direction() == Gtk::TEXT_DIR_RTL ? dx : -dx;
    setOffset(std::clamp(startOffset_ + towardsStart, 0.0, actionWidth()));
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (!swiping_) return;
    swiping_ = false;
    // Past half the action's width the row opens, otherwise it closes: with 120 pixels, 61 opens
    // and 60 closes.
    settle(offset_ > actionWidth() / 2 ? actionWidth() : 0);
  });
  show_all_children();
  setOffset(0);
}

void SwipeActionRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  content_.get_preferred_width(minimum, natural);
}

void SwipeActionRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  content_.get_preferred_height(minimum, natural);
}

void SwipeActionRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  content_.get_preferred_height_for_width(width, minimum, natural);
}

// Follows the current allocation, so open() needs the row to have been given its size.
double SwipeActionRow::actionWidth() const { return get_allocated_width() * kActionFraction; }

void SwipeActionRow::open() { settle(actionWidth()); }

void SwipeActionRow::close() { settle(0); }

// Starts from the present offset, so a half-open row doesn't jump: from 30 to 120, an eased value
// of 0.5 gives 75.
void SwipeActionRow::settle(double to) {
  const double from = offset_;
  animation_.start(std::chrono::milliseconds(180), easeOutCubic,
                   [this, from, to](double value) { setOffset(from + (to - from) * value); });
}

void SwipeActionRow::setOffset(double offset) {
  offset_ = offset;
  // Hidden while closed, so no red shows around the content's rounded corners.
  background_.set_opacity(offset_ > 0 ? 1 : 0);
  // Opacity instead of hide() keeps the closed button in the Tab order.
  button_.set_opacity(offset_ > 0 ? 1 : 0);
  // A redraw alone would not move the children; their positions are computed during allocation.
  queue_resize();
}

}  // namespace melliwax
