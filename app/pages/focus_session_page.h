#pragma once

#include <functional>

#include <gtkmm/box.h>

#include "pages/focus_sound_settings_sheet.h"
#include "pages/window_lifecycle.h"
#include "services/break_session_engine.h"
#include "services/focus_session_engine.h"
#include "services/focus_session_launch.h"
#include "utils/observable.h"
#include "widgets/focus_session_view.h"

namespace melliwax {

// What the focus page and the break page that follows it run on.
struct FocusPageServices {
  FocusSessionServices focus;
  BreakSessionServices breaks;
  SoundPreview preview;

  static FocusPageServices shared();
};

// The full-screen page of one focus interval: it owns the interval's engine and shows it
// through FocusSessionView. It leaves by closing itself (exit control, pause timeout) or by
// putting the break page in its place. Space pauses and resumes.
class FocusSessionPage : public Gtk::Box {
 public:
  explicit FocusSessionPage(FocusSessionInputs inputs,
                            FocusPageServices services = FocusPageServices::shared());
  ~FocusSessionPage() override;

  FocusSessionEngine& engine() { return engine_; }
  FocusSessionView& view() { return view_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  FocusViewState viewState() const;
  void refresh();
  void showSoundSettings();
  void enterBreak(BreakChoice choice);
  void leave(FocusLeaveReason reason);
  void showWriteFailure();
  void onFirstFrame();
  bool onWindowKey(GdkEventKey* event);

  FocusPageServices services_;
  FocusSessionEngine engine_;
  FocusSessionView view_;
  bool firstFrameSeen_ = false;
  ConnectionSet connections_;
  sigc::connection spaceKey_;
  WindowLifecycle lifecycle_;
};

// Pushes the focus page over the page that holds `context`, rising from below; `closed` runs
// when it closes or the break page takes its place.
void openFocusPage(Gtk::Widget& context, const FocusSessionInputs& inputs, std::function<void()> closed = {},
                   FocusPageServices services = FocusPageServices::shared());

// What startFocusSession and resumeFocusSession use to open the focus page from a screen.
class FocusPageOpener : public FocusPageNavigator {
 public:
  explicit FocusPageOpener(Gtk::Widget& screen) : screen_(screen) {}

  // The screen still sits in a window.
  bool isShown() const override;
  void pushFocusPage(const FocusSessionInputs& inputs, std::function<void()> closed) override;

 private:
  Gtk::Widget& screen_;
};

}  // namespace melliwax
