#pragma once

namespace melliwax::plugins {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Geometry of the screen the application's window is on.
class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  // The work area (the monitor without panels) of the monitor holding the window, or of the
  // primary monitor when the window has none yet.
  virtual ScreenRect workArea() const = 0;
  virtual double scaleFactor() const = 0;
};

}  // namespace melliwax::plugins
