#pragma once

#include <gtkmm/container.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>

namespace melliwax::testing {

// Runs the main loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Runs pending main-loop work (layout, drawing, idle callbacks).
void pump(int milliseconds = 50);

// A shown 480 × 640 window holding `child`, laid out and drawn once.
void showInWindow(Gtk::Window& window, Gtk::Widget& child, int width = 480, int height = 640);

// Pointer events as the X server would send them, at (x, y) in `widget`'s coordinates. A drag
// sends its motion to the window that got the press, as the implicit grab would.
class Pointer {
 public:
  void press(Gtk::Widget& widget, double x, double y);
  void moveTo(Gtk::Widget& widget, double x, double y);
  void release(Gtk::Widget& widget, double x, double y);
  void click(Gtk::Widget& widget, double x, double y);
  void drag(Gtk::Widget& widget, double fromX, double fromY, double toX, double toY, int steps = 8);

 private:
  void send(GdkEventType type, Gtk::Widget& widget, double x, double y);
  GdkWindow* grabWindow_ = nullptr;
  guint32 time_ = 1000;
};

void sendKey(Gtk::Widget& widget, guint keyval);

// The first widget of type T at or below `widget` (internal children included), or null.
template <typename T>
T* findDescendant(Gtk::Widget& widget) {
  if (auto* match = dynamic_cast<T*>(&widget)) return match;
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (container == nullptr) return nullptr;
  T* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (found == nullptr) found = findDescendant<T>(child);
  });
  return found;
}

}  // namespace melliwax::testing
