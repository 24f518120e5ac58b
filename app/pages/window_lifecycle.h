#pragma once

#include <functional>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "utils/observable.h"

namespace melliwax {

// Tells a page whether the application is in the foreground: its window shown and not
// minimised counts as resumed, a hidden (closed to the tray) or minimised window does not.
// The callback runs on every change, from the moment the page sits in a window.
class WindowLifecycle {
 public:
  WindowLifecycle(Gtk::Widget& page, std::function<void(bool resumed)> changed);

  bool resumed() const { return resumed_; }

 private:
  void attach();
  void evaluate();

  Gtk::Widget& page_;
  std::function<void(bool)> changed_;
  Gtk::Window* window_ = nullptr;
  bool resumed_ = true;
  ConnectionSet windowConnections_;
  ConnectionSet connections_;
};

}  // namespace melliwax
