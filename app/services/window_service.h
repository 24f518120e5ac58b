#pragma once

#include <functional>

#include "registry/window_manager.h"

namespace melliwax {

// The one window operation other screens use.
class WindowService {
 public:
  static WindowService& instance();

  // The window manager is looked up at each call, so it may be registered later.
  using WindowManagerProvider = std::function<plugins::WindowManager&()>;

  explicit WindowService(WindowManagerProvider windowManager);

  // Shows the window (restoring it first when it is minimised), then gives it the input focus.
  void showAndActivate();

 private:
  WindowManagerProvider windowManager_;
};

}  // namespace melliwax
