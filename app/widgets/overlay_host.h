#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <vector>

#include "utils/timers.h"
#include "widgets/snackbar.h"

namespace melliwax {

class ModalLayer;

// Holds a page (or the whole window content) and shows sheets, dialogs and short messages
// inside the window, above it. The application root wraps its navigator in one host, and the
// navigator wraps every page in one, so a sheet belongs to the page that opened it while
// messages stay visible as pages come and go.
class OverlayHost : public Gtk::Overlay {
 public:
  // `content` stays owned by the caller and must outlive the host's use of it.
  explicit OverlayHost(Gtk::Widget& content, TimerFactory& timers = TimerFactory::mainLoop());
  ~OverlayHost() override;

  // The nearest host above a widget (sheets and dialogs go there); throws KitError if none.
  static OverlayHost& of(Gtk::Widget& inside);
  // The outermost host above a widget (messages go there); throws KitError if none.
  static OverlayHost& root(Gtk::Widget& inside);

  // Shows a sheet or dialog above everything the host holds.
  void presentModal(std::unique_ptr<ModalLayer> layer);
  template <class Layer>
  Layer& present(std::unique_ptr<Layer> layer) {
    Layer& shown = *layer;
    presentModal(std::move(layer));
    return shown;
  }
  // Takes a closed layer off the host; it is deleted once the main loop is idle.
  void removeModal(ModalLayer& layer);
  std::size_t modalCount() const { return modals_.size(); }
  ModalLayer* topModal() const { return modals_.empty() ? nullptr : modals_.back().get(); }

  // Replaces the message on show, if any.
  void showSnackbar(const SnackbarSpec& spec);
  void hideSnackbar();
  // The message on show, or null once it has been hidden.
  const Snackbar* currentSnackbar() const { return current_; }

  TimerFactory& timers() const { return timers_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void reap();
  void raiseSnackbarArea();

  TimerFactory& timers_;
  std::vector<std::unique_ptr<ModalLayer>> modals_;
  std::vector<std::unique_ptr<Gtk::Widget>> closing_;
  Gtk::Box snackbarArea_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Snackbar> snackbar_;
  Snackbar* current_ = nullptr;
  std::unique_ptr<Timer> snackbarTimer_;
};

// Shows a message at the bottom of the window that holds `context`.
void showSnackbar(Gtk::Widget& context, const SnackbarSpec& spec);

}  // namespace melliwax
