/*
 * Stacks a backdrop, a centred picture with the countdown, and a close button, and ties them to a
 * break engine. The engine owns the time: its change signal rewrites the label and its finish
 * signal closes the page, while the window's lifecycle is reported back to it. Finish, button and
 * Escape all end in close(), which pops the page once.
 */
#include "pages/break_session_page.h"

#include <gdk/gdkkeysyms.h>

#include "l10n/app_localizations.h"
#include "widgets/app_icons.h"
#include "widgets/focus_palette.h"
#include "widgets/focus_stylesheet.h"
#include "widgets/navigator.h"

namespace melliwax {

namespace {

constexpr int pictureSide = 160;
constexpr int edgeMargin = 16;
constexpr double closeButtonOpacity = 0.6;

// Soft green light on the dark green.
const std::vector<Glow>& breakGlows() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<Glow> glows{
      {0.5, 0.38, 0.5, FocusPalette::leafGreen, 0.22},
      {0.06, 0.94, 0.55, FocusPalette::moss, 0.2},
      {0.94, 0.08, 0.42, FocusPalette::mint, 0.12},
  };
  return glows;
}

}  // namespace

// Members are built in the order of the class: engine_ first and lifecycle_ last, so the lifecycle
// callback finds a ready engine. Destruction runs in reverse, which ends the callback and the
// connections before the engine goes.
BreakSessionPage::BreakSessionPage(bool longBreak, std::int64_t minutes, BreakSessionServices services)
    : engine_(longBreak, minutes, std::move(services)),
      backdrop_(FocusPalette::breakBackdrop, breakGlows()),
      picture_(longBreak ? "icons/long_break.svg" : "icons/short_break.svg", pictureSide, pictureSide),
      closeButton_(AppIcons::close, tr("Close", "关闭"), [this] { close(); }),
      lifecycle_(*this, [this](bool resumed) { engine_.setApplicationResumed(resumed); }) {
  installFocusStylesheet();
  get_style_context()->add_class("break-view");
  // The backdrop is the overlay's main child; what add_overlay() adds later is drawn above it.
  add(backdrop_);

  // The picture and the time left, centred.
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  picture_.set_halign(Gtk::ALIGN_CENTER);
  column_.pack_start(picture_, Gtk::PACK_SHRINK);
  time_.get_style_context()->add_class("focus-time");
  time_.set_margin_top(16);
  column_.pack_start(time_, Gtk::PACK_SHRINK);
  add_overlay(column_);

  // Top right: the close button.
  closeButton_.set_halign(Gtk::ALIGN_END);
  closeButton_.set_valign(Gtk::ALIGN_START);
  closeButton_.set_margin_end(edgeMargin);
  closeButton_.set_margin_top(edgeMargin);
  closeButton_.set_opacity(closeButtonOpacity);
  closeButton_.setBackdrop(&backdrop_);
  add_overlay(closeButton_);

  connections_ += engine_.signalChanged().connect([this] { refresh(); });
  connections_ += engine_.signalFinished().connect([this] { close(); });
  // Fills in the time at once; otherwise the label would stay blank until the engine's first
  // change.
  refresh();
  show_all();
}

BreakSessionPage::~BreakSessionPage() = default;

void BreakSessionPage::refresh() { time_.set_text(engine_.display()); }

void BreakSessionPage::close() {
  // The countdown can end just as the user closes the page; a second pop would take away the page
  // below.
  if (closing_) return;
  closing_ = true;
  Navigator::of(*this).pop();
}

bool BreakSessionPage::on_key_press_event(GdkEventKey* event) {
  // A focused child may use the key first, and Escape is handled here only when it did not.
  if (Gtk::Overlay::on_key_press_event(event)) return true;
  if (event->keyval != GDK_KEY_Escape) return false;
  close();
  return true;
}

}  // namespace melliwax
