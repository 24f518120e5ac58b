/*
 * Draws the focus page from a `FocusViewState` and reports the user's actions through callbacks.
 * The constructor stacks a glowing backdrop, a page with the centred column and the exit slider,
 * and the sound button, then fills them by calling `update` once. Later changes come in through
 * `update` as well: it compares the new time text with the stored one to beat the bee, and
 * switches buttons and lines on or off. Translations are looked up at every update, so a language
 * change shows with the next one.
 */
#include "widgets/focus_session_view.h"

#include "l10n/app_localizations.h"
#include "widgets/animations_enabled.h"
#include "widgets/focus_palette.h"
#include "widgets/focus_stylesheet.h"
#include "widgets/svg_picture.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr int barWidth = 240;
constexpr int barHeight = 56;
constexpr int edgeMargin = 16;
constexpr double soundButtonOpacity = 0.6;

const std::string wingsUpAsset = "icons/working.svg";
const std::string wingsDownAsset = "icons/working_pause.svg";

// Three soft glows of honey light on the warm brown.
const std::vector<Glow>& focusGlows() {
  static const std::vector<Glow> glows{
      {0.5, 0.36, 0.48, FocusPalette::honeyGold, 0.30},
      {0.08, 0.92, 0.55, FocusPalette::orange, 0.22},
      {0.95, 0.06, 0.42, FocusPalette::amber, 0.18},
  };
  return glows;
}

// A label given a new text lays the whole window out again, which repaints everything the
// view's overlays hold: every second would cost a full frame. True when the text changed, so
// that accessible names, dear to read or set, are set only then.
bool setTextIfChanged(Gtk::Label& label, const Glib::ustring& text) {
  if (label.get_text() == text) return false;
  label.set_text(text);
  return true;
}

}  // namespace

WorkingBee::WorkingBee()
    : wingsUp_(SvgPicture::asset(wingsUpAsset)), wingsDown_(SvgPicture::asset(wingsDownAsset)) {
  set_size_request(side, side);
  set_halign(Gtk::ALIGN_CENTER);
}

// Repeated calls with the same value return early, so frequent updates do not reset the wing
// position. The desktop's animation setting is read only at a change, so switching it while the
// bee flaps has no effect until the next start.
void WorkingBee::setFlapping(bool flapping) {
  if (flapping == flapping_) return;
  flapping_ = flapping;
  animated_ = flapping && animationsEnabled(*this);
  firstHalf_ = true;
  queue_draw();
}

void WorkingBee::beat() {
  if (!wingsMoving()) return;
  firstHalf_ = !firstHalf_;
  queue_draw();
}

// Must pick by the same condition as `on_draw`. A resting bee has its wings down, even though
// `setFlapping` also sets `firstHalf_` when it stops.
const std::string& WorkingBee::asset() const {
  return flapping() && firstHalf_ ? wingsUpAsset : wingsDownAsset;
}

bool WorkingBee::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto& picture = flapping() && firstHalf_ ? wingsUp_ : wingsDown_;
  picture->draw(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return true;
}

GlassBarButton::GlassBarButton() {
  set_size_request(barWidth, barHeight);
  set_halign(Gtk::ALIGN_CENTER);
  set_relief(Gtk::RELIEF_NONE);
  set_app_paintable(true);
  get_style_context()->add_class("focus-glass-bar");
  label_.get_style_context()->add_class("focus-bar-label");
  row_.set_halign(Gtk::ALIGN_CENTER);
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(label_, Gtk::PACK_SHRINK);
  add(row_);
  row_.show_all();
}

void GlassBarButton::setContent(char32_t icon, const std::string& label) {
  icon_.setIcon(icon);
  if (setTextIfChanged(label_, label)) setAccessibleName(*this, label);
}

// Replaces the button's own drawing: glass first, then the hover or press tint, the focus ring,
// and the icon and label last so that nothing covers them. The base handler is not called, so the
// row has to be drawn explicitly.
bool GlassBarButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  glass_.paint(cr);
  if (get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE)) {
    cr->save();
    pillPath(cr, 0, 0, get_allocated_width(), get_allocated_height());
    cr->set_source_rgba(1, 1, 1, get_state_flags() & Gtk::STATE_FLAG_ACTIVE ? 0.10 : 0.05);
    cr->fill();
    cr->restore();
  }
  if (has_visible_focus()) {
    cr->save();
    cr->set_line_width(2);
    cr->set_source_rgba(1, 1, 1, 0.7);
    // The line is centred on its path, so a width of 2 on a path inset by 2 covers the band from 1
    // to 3 pixels inside the edge and is not cut off.
    pillPath(cr, 2, 2, get_allocated_width() - 4, get_allocated_height() - 4);
    cr->stroke();
    cr->restore();
  }
  propagate_draw(row_, cr);
  return true;
}

// The callbacks are called without a check for an empty one, which would throw, so the caller has
// to fill in all four.
FocusSessionView::FocusSessionView(FocusViewActions actions)
    : actions_(std::move(actions)),
      backdrop_(FocusPalette::focusBackdrop, focusGlows()),
      soundButton_(AppIcons::volumeOff, tr("Sound", "声音"), [this] { actions_.sound(); }),
      exitSlider_([this] { actions_.exit(); }, tr("Slide to Exit", "滑动退出"), AppIcons::powerSettingsNew) {
  installFocusStylesheet();
  get_style_context()->add_class("focus-view");
  add(backdrop_);

  // Top left: the sound button.
  soundButton_.set_halign(Gtk::ALIGN_START);
  soundButton_.set_valign(Gtk::ALIGN_START);
  soundButton_.set_margin_start(edgeMargin);
  soundButton_.set_margin_top(edgeMargin);
  soundButton_.set_opacity(soundButtonOpacity);
  soundButton_.setBackdrop(&backdrop_);

  // The centred column: bee, time, pause button and pause line, "Start Break".
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_vexpand(true);
  column_.pack_start(bee_, Gtk::PACK_SHRINK);

  time_.get_style_context()->add_class("focus-time");
  time_.set_margin_top(16);
  column_.pack_start(time_, Gtk::PACK_SHRINK);

  pauseButton_.set_margin_top(28);
  pauseButton_.setBackdrop(&backdrop_);
  pauseButton_.signal_clicked().connect([this] { actions_.toggle(); });
  pauseButton_.set_no_show_all(true);
  column_.pack_start(pauseButton_, Gtk::PACK_SHRINK);

  pauseLine_.get_style_context()->add_class("focus-pause-line");
  pauseLine_.set_margin_top(8);
  pauseLine_.set_no_show_all(true);
  column_.pack_start(pauseLine_, Gtk::PACK_SHRINK);

  buildStartBreakButton();
  column_.pack_start(startBreak_, Gtk::PACK_SHRINK);

  // At the bottom: "Slide to Exit".
  exitSlider_.set_size_request(barWidth, barHeight);
  exitSlider_.set_halign(Gtk::ALIGN_CENTER);
  exitSlider_.set_margin_bottom(32);
  exitSlider_.setBackdrop(&backdrop_);

  // Takes all the height the slider leaves, which keeps the slider at the bottom and centres the
  // column in the rest.
  page_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  page_.pack_start(exitSlider_, Gtk::PACK_SHRINK);
  add_overlay(page_);
  // Added last to lie above the page, which fills the whole view and would otherwise cover the
  // button.
  add_overlay(soundButton_);

  // Sets texts and visibility before anything is shown. `show_all` then skips the pause button,
  // pause line and break button, which opted out of it, so their state from here stands.
  update(state_);
  show_all();
}

void FocusSessionView::buildStartBreakButton() {
  startBreak_.set_size_request(barWidth, barHeight);
  startBreak_.set_halign(Gtk::ALIGN_CENTER);
  startBreak_.set_margin_top(28);
  startBreak_.get_style_context()->add_class("focus-start-break");
  startBreakLabel_.get_style_context()->add_class("focus-bar-label");
  startBreakRow_.set_halign(Gtk::ALIGN_CENTER);
  startBreakRow_.pack_start(startBreakIcon_, Gtk::PACK_SHRINK);
  startBreakRow_.pack_start(startBreakLabel_, Gtk::PACK_SHRINK);
  startBreak_.add(startBreakRow_);
  startBreak_.signal_clicked().connect([this] { actions_.startBreak(); });
  startBreak_.set_no_show_all(true);
  startBreakRow_.show_all();
}

void FocusSessionView::update(const FocusViewState& state) {
  // Has to be compared before `state_` is overwritten on the next line.
  const bool newSecond = state.timeText != state_.timeText;
  state_ = state;

  soundButton_.setIcon(state.soundOff ? AppIcons::volumeOff : AppIcons::volumeUp);
  if (const std::string name = tr("Sound", "声音"); name != soundName_) {
    soundName_ = name;
    setAccessibleName(soundButton_, name);
  }

  // The wings keep time with the countdown, from the second after they started.
  const bool wasFlapping = bee_.flapping();
  bee_.setFlapping(state.running && state.wingsFlapping);
  // `wasFlapping` was read before `setFlapping`, so the update that starts the wings leaves them
  // up: started at "24:59", they go down at "24:58" and up again at "24:57".
  if (wasFlapping && newSecond) bee_.beat();

  time_.set_text(state.timeText);
  auto timeStyle = time_.get_style_context();
  if (state.running || state.completed) {
    timeStyle->remove_class("dimmed");
  } else {
    timeStyle->add_class("dimmed");
  }

  // The break button takes the pause bar's place, and the keyboard with it (it may show at a
  // later update than the one that hides the bar).
  if (state.completed && pauseButton_.is_focus()) breakTakesKeyboard_ = true;
  pauseButton_.set_visible(!state.completed);
  if (state.running) {
    pauseButton_.setContent(AppIcons::pause, tr("Pause", "暂停"));
  } else {
    pauseButton_.setContent(AppIcons::playArrow, tr("Resume", "继续"));
  }

  pauseLine_.set_visible(!state.completed && state.paused);
  setTextIfChanged(pauseLine_, AppLocalizations::isChinese()
                                   ? "暂停中 · " + state.pauseText + " 后自动放弃本次采蜜"
                                   : "Paused · auto-abandon in " + state.pauseText);

  startBreak_.set_visible(state.showStartBreak);
  // The button must be visible to take the focus, and clearing the flag keeps later updates from
  // grabbing it again.
  if (breakTakesKeyboard_ && state.showStartBreak) {
    breakTakesKeyboard_ = false;
    startBreak_.grab_focus();
  }
  // The label starts empty, so the first update also sets the accessible name; later ones do so
  // only when the translation changes.
  if (setTextIfChanged(startBreakLabel_, tr("Start Break", "开始休息"))) {
    setAccessibleName(startBreak_, startBreakLabel_.get_text());
  }

  exitSlider_.setLabel(tr("Slide to Exit", "滑动退出"));
}

}  // namespace melliwax
