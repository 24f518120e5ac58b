#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include "widgets/modal_layer.h"

namespace melliwax {

struct SheetOptions {
  bool dragHandle = true;
  // A scroll-controlled sheet may grow up to nearly the full height of the window; any other
  // stops at 9/16 of it. Content taller than the sheet scrolls.
  bool scrollControlled = true;
};

// Scrolls its content vertically and asks for the content's natural height at the width it is
// given (GTK's own propagation asks at the content's natural width, where wrapping content is
// taller).
class SheetScroller : public Gtk::ScrolledWindow {
 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

// A modal bottom sheet: rounded top, optional drag handle, dismissed by Escape, by a click on
// the scrim or by dragging it down.
class ModalSheet : public ModalLayer {
 public:
  ModalSheet(std::unique_ptr<Gtk::Widget> content, ResultCallback onResult, SheetOptions options);

 protected:
  Gdk::Rectangle place(int width, int height) override;

 private:
  void onDragUpdate(double dx, double dy);
  void onDragEnd(double dx, double dy);

  SheetOptions options_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box handle_;
  SheetScroller scroller_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  bool dragging_ = false;
  double dragOffset_ = 0;
  int sheetHeight_ = 0;
  FrameAnimation settle_{*this};
};

// Opens a sheet over the page that holds `context`; `onResult` receives what the content
// passed to closeModal, or nothing when the sheet was dismissed.
ModalSheet& showModalSheet(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> content,
                           ResultCallback onResult, SheetOptions options = {});

}  // namespace melliwax
