/*
 * Drives the runner's GtkWindow for the app: calls become GTK requests, and GTK signals come back
 * as cached window state, close and leave-full-screen events and the first-frame flag. The
 * callback given to waitUntilReadyToShow needs both that call and the view's first frame, in
 * either order, and then runs from an idle source. Once the window is destroyed, destroyed_ holds
 * back further GTK requests, while the object keeps its reference to the window.
 */
#include "window_manager_plugin.h"

namespace {

using melliwax::plugins::PluginRegistrar;
using melliwax::plugins::PluginRegistry;

// The real window manager facility over the runner's GtkWindow.
class GtkWindowManager final : public melliwax::plugins::WindowManager {
 public:
  GtkWindowManager(PluginRegistry& registry, GtkWidget* view, GtkWindow* window)
      : registry_(registry), view_(view), window_(window) {
    g_object_ref(window_);
    handlers_[0] = g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    handlers_[1] = g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowStateEvent), this);
    handlers_[2] = g_signal_connect_after(view_, "first-frame", G_CALLBACK(onFirstFrame), this);
    handlers_[3] = g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  }

  ~GtkWindowManager() override {
    // The idle source holds a raw pointer to this object, so it must not outlive it.
    if (preparedSource_ != 0) g_source_remove(preparedSource_);
    // A destroyed window has already dropped its handlers, and onDestroy has disconnected the one
    // on the view.
    if (!destroyed_) {
      for (int i : {0, 1, 3}) g_signal_handler_disconnect(window_, handlers_[i]);
      g_signal_handler_disconnect(view_, handlers_[2]);
    }
    g_object_unref(window_);
  }

  void ensureInitialized() override {}

  // Replaces a callback still waiting, so only the latest one runs. If the first frame has been
  // seen it is scheduled here, otherwise by onFirstFrame.
  void waitUntilReadyToShow(std::function<void()> prepared) override {
    if (destroyed_) return;
    gtk_window_unfullscreen(window_);
    gtk_window_unmaximize(window_);
    gtk_window_deiconify(window_);
    centre();
    prepared_ = std::move(prepared);
    if (firstFrameSeen_) schedulePrepared();
  }

  // Once the window is destroyed, every operation on it does nothing.
  void show() override {
    if (!destroyed_) gtk_widget_show(GTK_WIDGET(window_));
  }
  void hide() override {
    if (!destroyed_) gtk_widget_hide(GTK_WIDGET(window_));
  }
  void minimize() override {
    if (!destroyed_) gtk_window_iconify(window_);
  }
  void focus() override {
    if (!destroyed_) gtk_window_present(window_);
  }
  void restore() override {
    if (!destroyed_) gtk_window_deiconify(window_);
  }
  bool isVisible() const override { return !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
  bool isMinimized() const override { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  bool isFullScreen() const override { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }

  void setFullScreen(bool fullScreen) override {
    if (destroyed_) return;
    if (fullScreen) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
  }

  void setPreventClose(bool prevent) override { preventClose_ = prevent; }
  bool isPreventClose() const override { return preventClose_; }
  void destroy() override {
    if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

 private:
  // Centres within the work area, origin included: in an area at x 100 and 1920 wide, an 800 wide
  // window goes to 100 + (1920 - 800) / 2 = 660.
  void centre() {
    const auto area = registry_.screenInfo().workArea();
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  }

  void schedulePrepared() {
    if (!prepared_ || preparedSource_ != 0) return;
    preparedSource_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* manager = static_cast<GtkWindowManager*>(self);
          // Cleared before the callback runs, because the callback may destroy the window, whose
          // handler would otherwise remove this running source, or may schedule another one.
          manager->preparedSource_ = 0;
          auto prepared = std::move(manager->prepared_);
          manager->prepared_ = nullptr;
          if (prepared) prepared();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static void onFirstFrame(GtkWidget*, gpointer self) {
    auto* manager = static_cast<GtkWindowManager*>(self);
    manager->firstFrameSeen_ = true;
    manager->schedulePrepared();
  }

  // Runs before GTK's default handler destroys the children, so view_, which is held without a
  // reference, can still be disconnected here.
  static void onDestroy(GtkWidget*, gpointer self) {
    auto* manager = static_cast<GtkWindowManager*>(self);
    manager->destroyed_ = true;
    manager->prepared_ = nullptr;
    g_clear_handle_id(&manager->preparedSource_, g_source_remove);
    g_signal_handler_disconnect(manager->view_, manager->handlers_[2]);
  }

  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    auto* manager = static_cast<GtkWindowManager*>(self);
    // FALSE lets GTK go on and destroy the window; TRUE keeps it and leaves the decision to the
    // listeners of close_.
    if (!manager->preventClose_) return FALSE;
    manager->close_.emit();
    return TRUE;
  }

  static gboolean onWindowStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* manager = static_cast<GtkWindowManager*>(self);
    // Read before state_ is overwritten, so the event fires only on the change out of full screen.
    const bool wasFullScreen = manager->isFullScreen();
    manager->state_ = event->new_window_state;
    if (wasFullScreen && !manager->isFullScreen()) manager->leaveFullScreen_.emit();
    return FALSE;
  }

  PluginRegistry& registry_;
  GtkWidget* view_;
  GtkWindow* window_;
  gulong handlers_[4] = {};
  bool destroyed_ = false;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  bool preventClose_ = false;
  bool firstFrameSeen_ = false;
  std::function<void()> prepared_;
  guint preparedSource_ = 0;
};

}  // namespace

void window_manager_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setWindowManager(
      std::make_unique<GtkWindowManager>(registrar.registry(), registrar.view(), registrar.window()));
}
