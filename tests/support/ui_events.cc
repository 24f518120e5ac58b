/*
 * Drives GTK widgets in tests by building GDK events and handing them to GTK's own dispatcher,
 * then running the main loop until nothing is pending. Pointer and wheel events are translated
 * from widget to toplevel coordinates and then to the innermost GdkWindow. Key events go to the
 * toplevel's window, from where GTK routes them to the focused widget. The keyboard checks build
 * on this: they walk the window with Tab and compare the widgets visited with those that could
 * take the focus. A widget must be in a realized toplevel before events are sent to it.
 */
#include "ui_events.h"

#include <glibmm/main.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace melliwax::testing {

namespace {

// The innermost visible window under a point of `window`, with the point in its coordinates.
GdkWindow* windowAt(GdkWindow* window, double& x, double& y) {
  // The peeked list belongs to GDK and must not be freed.
  GList* children = gdk_window_peek_children(window);
  for (GList* item = children; item != nullptr; item = item->next) {
    auto* child = static_cast<GdkWindow*>(item->data);
    if (!gdk_window_is_visible(child)) continue;
    int left = 0;
    int top = 0;
    gdk_window_get_position(child, &left, &top);
    const int width = gdk_window_get_width(child);
    const int height = gdk_window_get_height(child);
    // The right and bottom edges are exclusive: a child at 10 with width 20 takes x from 10 up to,
    // but not including, 30. A hit at 25 becomes 15 in the child, and the search goes on from
    // there.
    if (x >= left && y >= top && x < left + width && y < top + height) {
      x -= left;
      y -= top;
      return windowAt(child, x, y);
    }
  }
  return window;
}

}  // namespace

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // Sleeps only when idle, so queued work is not delayed and waiting does not spin.
    if (!gtk_events_pending()) g_usleep(2000);
    while (gtk_events_pending()) gtk_main_iteration_do(false);
  }
  // Asked once more, so a condition met by the last round of events still counts. `done` must
  // therefore bear repeated calls.
  return done();
}

void pump(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Runs for the full time even when nothing is pending, which lets timers and frame updates fall
  // due; with 0 it does nothing.
  while (std::chrono::steady_clock::now() < deadline) {
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    g_usleep(2000);
  }
}

void showInWindow(Gtk::Window& window, Gtk::Widget& child, int width, int height) {
  window.set_default_size(width, height);
  window.add(child);
  window.show_all();
  // GTK gives a widget a 1 × 1 allocation before layout, so a greater width shows that the real
  // one has arrived.
  runUntil([&] { return child.get_mapped() && child.get_allocated_width() > 1; });
  pump(100);
}

void Pointer::send(GdkEventType type, Gtk::Widget& widget, double x, double y) {
  Gtk::Widget* toplevel = widget.get_toplevel();
  int tx = 0;
  int ty = 0;
  widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
  // translate_coordinates takes whole numbers, so the fraction is added back: if x = 10.5 and 10
  // maps to 30, wx is 30.5.
  double wx = tx + (x - static_cast<int>(x));
  double wy = ty + (y - static_cast<int>(y));
  GdkWindow* top = toplevel->get_window()->gobj();
  GdkWindow* target = nullptr;
  // A press always looks for its window afresh. Later events stay with that window until the
  // release, even when the point has left it.
  if (type == GDK_BUTTON_PRESS || grabWindow_ == nullptr) {
    target = windowAt(top, wx, wy);
  } else {
    target = grabWindow_;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(top, &ox, &oy);
    int gx = 0;
    int gy = 0;
    gdk_window_get_origin(target, &gx, &gy);
    // Moves the point from toplevel to grab window coordinates through their root origins. With
    // the toplevel at 100 and the target at 140, wx = 60 becomes 20.
    wx += ox - gx;
    wy += oy - gy;
  }
  if (type == GDK_BUTTON_PRESS) grabWindow_ = target;

  GdkEvent* event = gdk_event_new(type);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
  gdk_event_set_device(event, pointer);
  // Each event is 16 ms later than the last, so time moves on without real waiting: a default drag
  // of 8 steps takes 144 ms from press to release.
  time_ += 16;
  if (type == GDK_MOTION_NOTIFY) {
    // gdk_event_free drops a reference to the window, so the event needs one of its own. The same
    // holds for the other events built here.
    event->motion.window = GDK_WINDOW(g_object_ref(target));
    event->motion.x = wx;
    event->motion.y = wy;
    event->motion.time = time_;
    // Motion reports button 1 as held, also when moveTo is called without a press.
    event->motion.state = GDK_BUTTON1_MASK;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.x = wx;
    event->button.y = wy;
    event->button.button = 1;
    event->button.time = time_;
    // The state describes the buttons just before the event, so button 1 is missing from its own
    // press and present in its release.
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  }
  gtk_main_do_event(event);
  gdk_event_free(event);
  // Cleared only after dispatch, since the release itself still belongs to the grab window.
  if (type == GDK_BUTTON_RELEASE) grabWindow_ = nullptr;
  while (gtk_events_pending()) gtk_main_iteration_do(false);
}

void Pointer::press(Gtk::Widget& widget, double x, double y) { send(GDK_BUTTON_PRESS, widget, x, y); }
void Pointer::moveTo(Gtk::Widget& widget, double x, double y) { send(GDK_MOTION_NOTIFY, widget, x, y); }
void Pointer::release(Gtk::Widget& widget, double x, double y) { send(GDK_BUTTON_RELEASE, widget, x, y); }

void Pointer::click(Gtk::Widget& widget, double x, double y) {
  press(widget, x, y);
  release(widget, x, y);
}

void Pointer::drag(Gtk::Widget& widget, double fromX, double fromY, double toX, double toY, int steps) {
  press(widget, fromX, fromY);
  // Starts at 1 so that the last motion lands exactly on the target: from 0 to 80 in 8 steps gives
  // 10, 20 and so on to 80. With 0 steps there is a press and a release but no motion.
  for (int i = 1; i <= steps; ++i) {
    moveTo(widget, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  }
  release(widget, toX, toY);
}

void scrollWheel(Gtk::Widget& widget, double x, double y, GdkScrollDirection direction) {
  Gtk::Widget* toplevel = widget.get_toplevel();
  int tx = 0;
  int ty = 0;
  widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
  double wx = tx;
  double wy = ty;
  // Ignores any pointer grab, and changes wx and wy into the target's coordinates.
  GdkWindow* target = windowAt(toplevel->get_window()->gobj(), wx, wy);
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(target));
  event->scroll.x = wx;
  event->scroll.y = wy;
  event->scroll.direction = direction;
  event->scroll.time = GDK_CURRENT_TIME;
  gdk_event_set_device(event,
                       gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  while (gtk_events_pending()) gtk_main_iteration_do(false);
}

void sendKey(Gtk::Widget& widget, guint keyval, GdkModifierType state) {
  GdkWindow* window = widget.get_toplevel()->get_window()->gobj();
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count)) {
    throw std::invalid_argument(std::string("no key on the keyboard gives ") + gdk_keyval_name(keyval));
  }
  // Takes the first key that gives this keyval; `state` is sent as passed, without adding
  // modifiers that key might need.
  const auto keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  while (gtk_events_pending()) gtk_main_iteration_do(false);
}

void activateWindow(Gtk::Window& window) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->focus_change.in = TRUE;
  gtk_widget_send_focus_change(GTK_WIDGET(window.gobj()), event);
  gdk_event_free(event);
}

std::vector<Gtk::Widget*> tabCycle(Gtk::Window& window, int limit) {
  std::vector<Gtk::Widget*> visited;
  for (int press = 0; press < limit; ++press) {
    sendKey(window, GDK_KEY_Tab);
    Gtk::Widget* focus = window.get_focus();
    // Stops before adding the first widget again: focus going A, B, C, A returns three widgets
    // after four presses. A loop that never returns to the first one ends at `limit`.
    if (focus == nullptr || (!visited.empty() && focus == visited.front())) break;
    visited.push_back(focus);
  }
  return visited;
}

std::vector<Gtk::Widget*> focusableWidgets(Gtk::Widget& widget) {
  std::vector<Gtk::Widget*> found;
  // An undrawn or insensitive widget hides its whole subtree, as nothing inside it can be used
  // either.
  if (!widget.get_is_drawable() || !widget.is_sensitive()) return found;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    // get_children leaves out internal children, unlike the forall in findDescendant.
    for (Gtk::Widget* child : container->get_children()) {
      const auto below = focusableWidgets(*child);
      found.insert(found.end(), below.begin(), below.end());
    }
  }
  // A focusable container holding focusable widgets (a scrolled window) passes the keyboard on.
  if (widget.get_can_focus() && found.empty()) found.push_back(&widget);
  return found;
}

std::string missedByTab(Gtk::Window& window, Gtk::Widget& scope) {
  // Must come before the walk, because Tab only moves on once GTK regards the window as active.
  activateWindow(window);
  return missedByTab(tabCycle(window), scope);
}

std::string missedByTab(const std::vector<Gtk::Widget*>& visited, Gtk::Widget& scope) {
  std::string missed;
  for (Gtk::Widget* widget : focusableWidgets(scope)) {
    if (std::find(visited.begin(), visited.end(), widget) != visited.end()) continue;
    // Builds a list for the failure message, such as GtkButton "Save", GtkEntry "".
    missed += std::string(missed.empty() ? "" : ", ") + G_OBJECT_TYPE_NAME(widget->gobj()) + " \"" +
              accessibleName(*widget) + "\"";
  }
  return missed;
}

bool focusWithin(Gtk::Window& window, Gtk::Widget& scope) {
  Gtk::Widget* focus = window.get_focus();
  // is_ancestor does not count a widget as its own ancestor, hence the separate comparison.
  return focus != nullptr && (focus == &scope || focus->is_ancestor(scope));
}

std::string accessibleName(Gtk::Widget& widget) {
  AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
  const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace melliwax::testing
