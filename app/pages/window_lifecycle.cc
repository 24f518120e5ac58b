/*
 * Turns the state of whatever window a page sits in into one flag and reports each flip of it.
 * attach() follows the page to its window and replaces the signal connections; those signals call
 * evaluate(), which derives the flag and runs the callback.
 */
#include "pages/window_lifecycle.h"

namespace melliwax {

WindowLifecycle::WindowLifecycle(Gtk::Widget& page, std::function<void(bool)> changed)
    : page_(page), changed_(std::move(changed)) {
  connections_ += page_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
  attach();
}

void WindowLifecycle::attach() {
  auto* window = dynamic_cast<Gtk::Window*>(page_.get_toplevel());
  if (window == window_) return;
  windowConnections_.clear();
  window_ = window;
  // Outside a window the flag keeps its last value and no callback runs.
  if (!window_) return;
  windowConnections_ += window_->signal_window_state_event().connect(
      [this](GdkEventWindowState*) {
        evaluate();
        return false;
      },
      true);
  windowConnections_ += window_->signal_show().connect([this] { evaluate(); }, true);
  windowConnections_ += window_->signal_hide().connect([this] { evaluate(); }, true);
  evaluate();
}

void WindowLifecycle::evaluate() {
  bool resumed = window_ && window_->get_visible();
  if (resumed && window_->get_window()) {
    const auto state = window_->get_window()->get_state();
    resumed = !(state & (Gdk::WINDOW_STATE_ICONIFIED | Gdk::WINDOW_STATE_WITHDRAWN));
  }
  if (resumed == resumed_) return;
  resumed_ = resumed;
  changed_(resumed);
}

}  // namespace melliwax
