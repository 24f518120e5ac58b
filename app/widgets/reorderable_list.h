#pragma once

#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>

#include <vector>

namespace melliwax {

enum class ReorderStart {
  handle,     // pressing a row's drag handle starts the drag at once
  longPress,  // a long press anywhere on a row starts it
};

// A vertical list whose rows the user drags to a new place. The dragged row follows the
// pointer drawn exactly as it is, the others move aside; on release the list keeps the new
// order and reports the row's old index and its final index. From the keyboard, Alt+Up and
// Alt+Down move the row holding the focus one place (plain Up and Down do so from a focused
// handle), reported the same way, and the focus stays where it was.
class ReorderableList : public Gtk::EventBox {
 public:
  explicit ReorderableList(ReorderStart start = ReorderStart::handle, int spacing = 8);

  // Adds a row at the end. `row` must be managed (Gtk::manage); `handle` is a widget inside
  // it (handle mode), for example one made by makeDragHandle.
  void append(Gtk::Widget& row, Gtk::Widget* handle = nullptr);
  void clear();
  std::size_t size() const { return rows_.size(); }
  Gtk::Widget& rowAt(std::size_t index) const { return *rows_[index].row; }
  bool dragging() const { return dragged_ >= 0; }

  sigc::signal<void(int, int)>& signalReorder() { return reorder_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Row {
    Gtk::Widget* row;
    Gtk::Widget* handle;
  };

  int rowAtPoint(double x, double y, bool onHandle) const;
  bool moveFocusedRow(const GdkEventKey& event);
  void beginDrag(int index, double y);
  void moveDrag(double y);
  void endDrag();
  void move(int from, int to);

  ReorderStart start_;
  Gtk::Box column_;
  std::vector<Row> rows_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  double pressY_ = 0;
  int dragged_ = -1;
  int draggedFrom_ = -1;
  double grabOffset_ = 0;
  double pointerY_ = 0;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  sigc::signal<void(int, int)> reorder_;
};

// A drag-indicator glyph with the grab cursor, focusable, named for screen readers.
Gtk::Widget& makeDragHandle(const Glib::ustring& accessibleName);

}  // namespace melliwax
