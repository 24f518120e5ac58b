/*
 * Lets the rows of a vertical box be moved by drag or arrow keys and reports a completed move
 * through reorder_. A press on a handle, or a long press on a row, leads to beginDrag, which takes
 * a picture of the row; moveDrag reorders the box as the picture follows the pointer, and endDrag
 * clears this state. dragged_ is the row's present index, or -1 when no drag runs, and
 * draggedFrom_ its first. rows_ and the children of column_ must keep the same order.
 */
#include "widgets/reorderable_list.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "widgets/app_icons.h"
#include "widgets/widget_snapshot.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

bool contains(const Gtk::Widget& area, const Gtk::Widget& list, double x, double y) {
  int left = 0;
  int top = 0;
  if (!const_cast<Gtk::Widget&>(area).translate_coordinates(const_cast<Gtk::Widget&>(list), 0, 0, left,
                                                            top)) {
    return false;
  }
  return x >= left && y >= top && x < left + area.get_allocated_width() &&
         y < top + area.get_allocated_height();
}

void setCursor(Gtk::Widget& widget, const char* name) {
  auto window = widget.get_window();
  if (!window) return;
  window->set_cursor(name ? Gdk::Cursor::create(widget.get_display(), name) : Glib::RefPtr<Gdk::Cursor>());
}

}  // namespace

ReorderableList::ReorderableList(ReorderStart start, int spacing)
    : start_(start), column_(Gtk::ORIENTATION_VERTICAL, spacing) {
  set_visible_window(false);
  get_style_context()->add_class("kit-reorderable-list");
  add(column_);

  drag_ = Gtk::GestureDrag::create(*this);
  // The capture phase lets the list see a press before the controls inside a row do.
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  drag_->signal_drag_begin().connect([this](double x, double y) {
    pressY_ = y;
    // With a long press as the start, this handler just notes the position; dragged_ stays -1, so
    // updates are ignored until the long press fires.
    if (start_ != ReorderStart::handle) return;
    const int index = rowAtPoint(x, y, true);
    if (index < 0) {
      // Leaves the press to the row's own controls.
      drag_->set_state(Gtk::EVENT_SEQUENCE_DENIED);
      return;
    }
    drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    beginDrag(index, y);
  });
  drag_->signal_drag_update().connect([this](double, double dy) {
    if (dragged_ >= 0) moveDrag(pressY_ + dy);
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (dragged_ >= 0) endDrag();
  });

  signal_key_press_event().connect([this](GdkEventKey* event) { return moveFocusedRow(*event); }, false);

  if (start_ == ReorderStart::longPress) {
    longPress_ = Gtk::GestureLongPress::create(*this);
    longPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    longPress_->signal_pressed().connect([this](double x, double y) {
      const int index = rowAtPoint(x, y, false);
      if (index < 0) return;
      drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
      pressY_ = y;
      beginDrag(index, y);
    });
  }
}

void ReorderableList::append(Gtk::Widget& row, Gtk::Widget* handle) {
  // `handle` may be null; such a row cannot be picked up by a handle or moved with plain arrows,
  // but Alt with an arrow still works.
  rows_.push_back({&row, handle});
  column_.pack_start(row, false, false);
  row.show();
}

bool ReorderableList::moveFocusedRow(const GdkEventKey& event) {
  const bool up = event.keyval == GDK_KEY_Up || event.keyval == GDK_KEY_KP_Up;
  const bool down = event.keyval == GDK_KEY_Down || event.keyval == GDK_KEY_KP_Down;
  if ((!up && !down) || dragged_ >= 0) return false;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
  if (focus == nullptr) return false;
  const auto found = std::find_if(rows_.begin(), rows_.end(), [focus](const Row& row) {
    return focus == row.row || focus->is_ancestor(*row.row);
  });
  if (found == rows_.end()) return false;
  // Drops lock states such as Caps Lock, which would make the comparisons below fail.
  const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  const bool alt = modifiers == GDK_MOD1_MASK;
  // A plain arrow counts just on the handle, so other controls in the row keep their arrow keys.
  if (!alt && !(modifiers == 0 && focus == found->handle)) return false;
  const int from = static_cast<int>(found - rows_.begin());
  const int to = from + (up ? -1 : 1);
  // At either end the key is still taken, so the focus does not jump to a neighbour.
  if (to < 0 || to >= static_cast<int>(rows_.size())) return true;
  move(from, to);
  focus->grab_focus();
  reorder_.emit(from, to);
  return true;
}

void ReorderableList::clear() {
  // Must come before the rows go: it reads rows_ by index and may still report the move.
  if (dragged_ >= 0) endDrag();
  for (const Row& row : rows_) column_.remove(*row.row);
  rows_.clear();
}

int ReorderableList::rowAtPoint(double x, double y, bool onHandle) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Gtk::Widget* area = onHandle ? rows_[i].handle : rows_[i].row;
    if (area != nullptr && area->get_mapped() && contains(*area, *this, x, y)) return static_cast<int>(i);
  }
  return -1;
}

void ReorderableList::beginDrag(int index, double y) {
  Gtk::Widget& row = *rows_[index].row;
  // Taken before the opacity drops to 0, or the picture would be blank.
  picture_ = snapshotWidget(row, get_scale_factor());
  dragged_ = draggedFrom_ = index;
  int left = 0;
  int top = 0;
  row.translate_coordinates(*this, 0, 0, left, top);
  // With the row's top at 100 and the press at 112 the offset is 12, so a pointer at 150 puts the
  // picture's top at 138.
  grabOffset_ = y - top;
  pointerY_ = y;
  // Transparent instead of hidden, so the row keeps its space as the gap.
  row.set_opacity(0);
  setCursor(*this, "grabbing");
  queue_draw();
}

void ReorderableList::moveDrag(double y) {
  pointerY_ = y;
  const Gtk::Widget& row = *rows_[dragged_].row;
  const double center = y - grabOffset_ + row.get_allocated_height() / 2.0;
  // Where the other rows sit with the dragged one taken out; allocations lag behind
  // reordering until the next layout, so the places are worked out from the heights.
  double place = column_.get_allocation().get_y() - get_allocation().get_y();
  // Counts the other rows whose middle is above the picture's. With rows 40 high, spacing 10 and
  // the first row dragged, the others' middles are at 20 and 70, so a centre at 60 gives target 1.
  int target = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (static_cast<int>(i) == dragged_) continue;
    const int height = rows_[i].row->get_allocated_height();
    if (place + height / 2.0 < center) ++target;
    place += height + column_.get_spacing();
  }
  if (target != dragged_) {
    move(dragged_, target);
    dragged_ = target;
  }
  queue_draw();
}

void ReorderableList::endDrag() {
  const int from = draggedFrom_;
  const int to = dragged_;
  rows_[to].row->set_opacity(1);
  dragged_ = draggedFrom_ = -1;
  picture_.clear();
  setCursor(*this, nullptr);
  queue_draw();
  // The drag state is already reset here, so a listener that calls clear() does not end the drag
  // again.
  if (from != to) reorder_.emit(from, to);
}

// `to` is the index after the removal: moving 0 to 2 in A B C gives B C A, and reorder_child
// counts the same way.
void ReorderableList::move(int from, int to) {
  const Row moved = rows_[from];
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, moved);
  column_.reorder_child(*moved.row, to);
}

bool ReorderableList::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::EventBox::on_draw(cr);
  if (picture_ && dragged_ >= 0) {
    int left = 0;
    int top = 0;
    rows_[dragged_].row->translate_coordinates(*this, 0, 0, left, top);
    // The x position comes from the row, so the picture moves vertically only.
    cr->set_source(picture_, left, pointerY_ - grabOffset_);
    cr->paint();
  }
  return false;
}

Gtk::Widget& makeDragHandle(const Glib::ustring& accessibleName) {
  // A window of its own, so the grab cursor shows over the handle only.
  auto* handle = Gtk::manage(new Gtk::EventBox());
  handle->set_can_focus(true);
  handle->get_style_context()->add_class("kit-drag-handle-icon");
  handle->add(*makeIcon(AppIcons::dragIndicator, 22));
  handle->set_valign(Gtk::ALIGN_CENTER);
  handle->set_tooltip_text(accessibleName);
  setAccessibleName(*handle, accessibleName);
  // The handle has no window to carry the cursor until it is realized.
  handle->signal_realize().connect([handle] { setCursor(*handle, "grab"); });
  handle->show_all();
  return *handle;
}

}  // namespace melliwax
