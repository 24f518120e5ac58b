#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <any>
#include <memory>

#include "widgets/frame_animation.h"
#include "widgets/keyboard_return.h"
#include "widgets/kit_result.h"

namespace melliwax {

class OverlayHost;

// The base of sheets and dialogs: a scrim over the whole host and a surface holding the
// content. It closes with a result (empty when dismissed) through the callback it was given;
// Escape dismisses it, and so does a click on the scrim when the barrier is dismissible.
// While open it keeps keyboard focus inside itself.
class ModalLayer : public Gtk::Overlay {
 public:
  ~ModalLayer() override;

  void close(std::any result);
  void dismiss() { close({}); }
  bool isClosed() const { return closed_; }
  // 0 while hidden, 1 when fully open.
  double progress() const { return progress_; }

  // The open layer holding a widget, or null.
  static ModalLayer* enclosing(Gtk::Widget& inside);

  // Called by the host once the layer is in place.
  void opened();

 protected:
  ModalLayer(ResultCallback onResult, bool barrierDismissible);
  // Puts the sheet's or dialog's own column into the surface (owned by the subclass).
  void setSurfaceContent(Gtk::Widget& content);

  // Where the surface goes inside a host of the given size.
  virtual Gdk::Rectangle place(int width, int height) = 0;
  virtual void onProgress(double) {}

  Gtk::EventBox& surface() { return surface_; }
  // The surface's natural width, kept within the available width.
  int naturalWidth(int availableWidth);
  // The surface's natural height at the width it will be given.
  int naturalHeight(int width);

  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  void setProgress(double progress);

  ResultCallback onResult_;
  bool barrierDismissible_;
  bool closed_ = false;
  double progress_ = 0;
  Gtk::EventBox scrim_;
  Gtk::EventBox surface_;
  FrameAnimation animation_{*this};
  KeyboardReturn previousFocus_;
};

// Closes the sheet or dialog holding `inside` with a result; nothing when there is none.
void closeModal(Gtk::Widget& inside, std::any result = {});

}  // namespace melliwax
