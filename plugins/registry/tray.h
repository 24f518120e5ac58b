#pragma once

#include <sigc++/sigc++.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace melliwax::plugins {

// Raised by every tray call on a desktop that has no tray to show an icon in.
class TrayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TrayMenuItem {
  std::string key;  // empty for a separator
  std::string label;
  bool separator = false;
};

class Tray {
 public:
  virtual ~Tray() = default;
  virtual void setIcon(const std::string& path) = 0;
  virtual void setToolTip(const std::string& text) = 0;
  // The text shown beside the icon where the desktop supports it; empty for none. A tray
  // that cannot show one reports itself unavailable for this call.
  virtual void setTitle(const std::string&) { throw TrayUnavailable("this tray shows no title"); }
  virtual void setContextMenu(const std::vector<TrayMenuItem>& items) = 0;
  virtual void destroy() = 0;
  // Whether a tray host shows the icon, so that a window hidden to the tray can come back.
  virtual bool isShown() const = 0;

  sigc::signal<void()>& signalLeftClick() { return leftClick_; }
  sigc::signal<void(const std::string&)>& signalMenuItemClicked() { return menuItemClicked_; }

 protected:
  sigc::signal<void()> leftClick_;
  sigc::signal<void(const std::string&)> menuItemClicked_;
};

}  // namespace melliwax::plugins
