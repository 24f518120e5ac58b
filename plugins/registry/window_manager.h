#pragma once

#include <sigc++/sigc++.h>

#include <functional>

namespace melliwax::plugins {

// The application's one top-level window, as the app logic sees it.
class WindowManager {
 public:
  virtual ~WindowManager() = default;

  virtual void ensureInitialized() = 0;
  // Brings the window out of full-screen, maximised and minimised states and centres it on
  // its screen; once it is ready to be shown (its first frame is laid out) `prepared` runs.
  virtual void waitUntilReadyToShow(std::function<void()> prepared) = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  // Minimises the window to the dock or task bar.
  virtual void minimize() = 0;
  virtual void focus() = 0;
  virtual void restore() = 0;
  virtual bool isVisible() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isFullScreen() const = 0;
  virtual void setFullScreen(bool fullScreen) = 0;
  virtual void setPreventClose(bool prevent) = 0;
  virtual bool isPreventClose() const = 0;
  virtual void destroy() = 0;

  // A close request from the title bar or the window manager, while close prevention is on.
  sigc::signal<void()>& signalClose() { return close_; }
  // The window left full screen.
  sigc::signal<void()>& signalLeaveFullScreen() { return leaveFullScreen_; }

 protected:
  sigc::signal<void()> close_;
  sigc::signal<void()> leaveFullScreen_;
};

}  // namespace melliwax::plugins
