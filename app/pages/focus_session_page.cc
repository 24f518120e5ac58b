/*
 * Connects a focus engine to its view: the view's callbacks call into the engine, and the engine's
 * signals come back as a refresh, a break page, a pop or a failure message. The view state is
 * rebuilt from the engine at each refresh, so the page holds no second copy of the session that
 * could drift. The first draw is reported to the engine once, from an idle callback, and a key
 * handler sits on the window while the page is mapped. The functions at the end push such a page
 * from another widget.
 */
#include "pages/focus_session_page.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "l10n/app_localizations.h"
#include "pages/break_session_page.h"
#include "widgets/modal_sheet.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {

FocusPageServices FocusPageServices::shared() {
  return {FocusSessionServices::shared(), BreakSessionServices::shared(), SoundPreview::shared()};
}

// services_ is declared before engine_, so services_.focus reads the member that is already
// filled, not the parameter that was moved from.
FocusSessionPage::FocusSessionPage(FocusSessionInputs inputs, FocusPageServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      services_(std::move(services)),
      engine_(std::move(inputs), services_.focus),
      view_({.toggle = [this] { engine_.togglePause(); },
             .startBreak = [this] { engine_.enterBreak(); },
             .exit = [this] { engine_.exitSession(); },
             .sound = [this] { showSoundSettings(); }}),
      lifecycle_(*this, [this](bool resumed) { engine_.setApplicationResumed(resumed); }) {
  pack_start(view_, Gtk::PACK_EXPAND_WIDGET);

  connections_ += engine_.signalChanged().connect([this] { refresh(); });
  connections_ += engine_.signalEnterBreak().connect([this](BreakChoice choice) { enterBreak(choice); });
  connections_ += engine_.signalClose().connect([this](FocusLeaveReason reason) { leave(reason); });
  connections_ += engine_.signalWriteFailed().connect([this] { showWriteFailure(); });
  // Connected to run after the view's own drawing; returning false leaves the draw signal
  // unhandled.
  connections_ += view_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        onFirstFrame();
        return false;
      },
      true);
  refresh();
  show_all();
}

FocusSessionPage::~FocusSessionPage() = default;

FocusViewState FocusSessionPage::viewState() const {
  return {.running = engine_.running(),
          .completed = engine_.completed(),
          .soundOff = engine_.soundOff(),
          .showStartBreak = engine_.showStartBreak(),
          .paused = engine_.paused(),
          .wingsFlapping = engine_.wingsFlapping(),
          .timeText = engine_.display(),
          .pauseText = engine_.pauseRemainingDisplay()};
}

void FocusSessionPage::refresh() { view_.update(viewState()); }

void FocusSessionPage::onFirstFrame() {
  // Later redraws come here too, so the flag lets just the first one queue the idle callback,
  // which returns false to run once.
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  // Not from inside the drawing: the engine may change what is shown.
  connections_ += Glib::signal_idle().connect([this] {
    engine_.firstFrameDrawn();
    return false;
  });
}

void FocusSessionPage::showSoundSettings() {
  // The sheet starts from the engine's current settings and passes the full set back on a change,
  // so the engine follows while the sheet is still open.
  auto sheet = std::make_unique<FocusSoundSettingsSheet>(
      engine_.soundSettings(),
      [this](const FocusSoundSettings& settings) { engine_.changeSoundSettings(settings); },
      services_.preview);
  showModalSheet(*this, std::move(sheet), {}, SheetOptions{.dragHandle = true, .scrollControlled = true});
}

void FocusSessionPage::enterBreak(BreakChoice choice) {
  // The break page takes this page's place; nothing of this page is touched afterwards.
  Navigator::of(*this).replace(
      std::make_unique<BreakSessionPage>(choice.longBreak, choice.minutes, services_.breaks));
}

void FocusSessionPage::leave(FocusLeaveReason reason) {
  // Looked up before the pop, since this page may be gone afterwards; the message is then shown on
  // the navigator, not on the page.
  Navigator& navigator = Navigator::of(*this);
  navigator.pop();
  if (reason == FocusLeaveReason::pauseTimeout) {
    SnackbarSpec message;
    message.text =
        tr("Paused for over 2 minutes — this session was abandoned.", "暂停超过 2 分钟，本次采蜜已放弃。");
    showSnackbar(navigator, message);
  }
}

void FocusSessionPage::showWriteFailure() {
  // Kept until the user closes it: the break may take the page's place meanwhile.
  SnackbarSpec message;
  message.text =
      tr("This session could not be saved (is the disk full?). It is kept and will be saved the next time "
         "melliwax starts.",
         "本次专注未能保存（磁盘可能已满）。它已被保留，将在下次启动 melliwax 时保存。");
  message.persistent = true;
  showSnackbar(*this, message);
}

void FocusSessionPage::on_map() {
  Gtk::Box::on_map();
  // Space pauses whichever control has the focus, so it is taken at the window before any
  // button could press itself with it.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // The final false connects ahead of the window's default handler, which is what passes keys on
    // to the focused widget.
    spaceKey_ =
        window->signal_key_press_event().connect(sigc::mem_fun(*this, &FocusSessionPage::onWindowKey), false);
  }
}

void FocusSessionPage::on_unmap() {
  // Drops the window handler while the page is off screen, so Space cannot toggle a hidden
  // session; on_map connects it again.
  spaceKey_.disconnect();
  Gtk::Box::on_unmap();
}

bool FocusSessionPage::onWindowKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) return false;
  // Space with Ctrl, Shift or Alt is passed on. Num Lock and Caps Lock are not in the default
  // mask, so they don't stop the pause.
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) return false;
  // An open sheet keeps its own use of Space.
  if (OverlayHost::of(*this).modalCount() > 0) return false;
  // After completion or during exit nothing is toggled, but the key is still swallowed so that it
  // can't press a focused button.
  if (!engine_.completed() && !engine_.exiting()) engine_.togglePause();
  return true;
}

void openFocusPage(Gtk::Widget& context, const FocusSessionInputs& inputs, std::function<void()> closed,
                   FocusPageServices services) {
  Navigator::of(context).push(
      std::make_unique<FocusSessionPage>(inputs, std::move(services)),
      [closed = std::move(closed)](std::any) {
        if (closed) closed();
      },
      PageTransition::rise());
}

bool FocusPageOpener::isShown() const {
  // For a detached screen this returns its topmost ancestor or the screen itself, not null, so the
  // result must be tested for being a real toplevel.
  GtkWidget* top = gtk_widget_get_toplevel(const_cast<GtkWidget*>(screen_.gobj()));
  return gtk_widget_is_toplevel(top);
}

void FocusPageOpener::pushFocusPage(const FocusSessionInputs& inputs, std::function<void()> closed) {
  // Leaves out the services, so pages opened this way run on FocusPageServices::shared().
  openFocusPage(screen_, inputs, std::move(closed));
}

}  // namespace melliwax
