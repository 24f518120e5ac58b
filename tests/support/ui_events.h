#pragma once

#include <gtkmm/container.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <concepts>
#include <functional>
#include <string>
#include <vector>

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

// One notch of the mouse wheel over (x, y) in `widget`'s coordinates, sent to the innermost window
// there as the X server would.
void scrollWheel(Gtk::Widget& widget, double x, double y, GdkScrollDirection direction);

// A key press and release sent to the window of `widget`, with the hardware keycode that key
// bindings (a slider's arrow keys, a button's Return) are looked up by and the modifiers in `state`.
void sendKey(Gtk::Widget& widget, guint keyval, GdkModifierType state = static_cast<GdkModifierType>(0));

// Tells `window` it has the keyboard, as the window manager does when the user activates it.
// Until then GTK counts no widget in it as focused, and Tab grabs the focused one again.
void activateWindow(Gtk::Window& window);

// The widgets Tab key presses visit in the active `window`, from the one after the current focus
// until the first visited one comes round again (at most `limit` presses).
std::vector<Gtk::Widget*> tabCycle(Gtk::Window& window, int limit = 64);

// The widgets at or below `widget` a user could give the keyboard to: focusable, sensitive
// and drawn; a focusable container counts only when nothing inside it is.
std::vector<Gtk::Widget*> focusableWidgets(Gtk::Widget& widget);

// The focusable widgets at or below `scope` that Tab never reaches in `window` (made active
// first), described by type and accessible name; empty when Tab reaches every one.
std::string missedByTab(Gtk::Window& window, Gtk::Widget& scope);
// The same for a Tab cycle walked already.
std::string missedByTab(const std::vector<Gtk::Widget*>& visited, Gtk::Widget& scope);

// Whether the control with the keyboard in `window` is at or below `scope` (false when none has it).
bool focusWithin(Gtk::Window& window, Gtk::Widget& scope);

// The name a screen reader hears for `widget` ("" when none).
std::string accessibleName(Gtk::Widget& widget);

// The first widget of type T at or below `widget` (internal children included) that `accept`
// holds for, or null.
template <typename T, std::predicate<T&> Accept>
T* findDescendant(Gtk::Widget& widget, const Accept& accept) {
  if (auto* match = dynamic_cast<T*>(&widget); match != nullptr && accept(*match)) return match;
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (container == nullptr) return nullptr;
  T* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (found == nullptr) found = findDescendant<T>(child, accept);
  });
  return found;
}

// The first widget of type T at or below `widget` (internal children included), or null.
template <typename T>
T* findDescendant(Gtk::Widget& widget) {
  return findDescendant<T>(widget, [](T&) { return true; });
}

}  // namespace melliwax::testing
