/*
 * Combines an entry, its caption, an optional eye button and an error line into one field. The
 * outer frame carries the "focused" and "error" classes, because the entry itself is drawn without
 * a border. The field does not switch between hidden and plain text itself: the eye runs the
 * page's callback, which is expected to call setHidden. Enter goes through activate, which
 * submits, moves on or does nothing.
 */
#include "widgets/auth_text_field.h"

#include "l10n/app_localizations.h"
#include "widgets/auth_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

constexpr double kIconSize = 22;

// Both checks take the parents into account, so a field inside a hidden or disabled container is
// skipped too.
bool canTakeInput(AuthTextField& field) { return field.is_visible() && field.is_sensitive(); }

}  // namespace

AuthTextField::AuthTextField(char32_t icon, Gtk::InputPurpose keyboard)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), icon_(icon, kIconSize) {
  installAuthStylesheet();
  get_style_context()->add_class("auth-text-field");

  frame_.get_style_context()->add_class("auth-field");
  icon_.get_style_context()->add_class("auth-field-icon");
  icon_.set_valign(Gtk::ALIGN_CENTER);
  frame_.pack_start(icon_, false, false);

  caption_.set_xalign(0);
  caption_.get_style_context()->add_class("auth-field-label");
  column_.pack_start(caption_, false, false);
  entry_.get_style_context()->add_class("body-medium");
  entry_.set_input_purpose(keyboard);
  entry_.set_invisible_char(U'•');
  // Lowers the entry's requested width so that it does not force the page wider; expanding then
  // fills the space there is.
  entry_.set_width_chars(1);
  entry_.set_hexpand(true);
  entry_.signal_activate().connect(sigc::mem_fun(*this, &AuthTextField::activate));
  // The box shows the focus ring of the entry inside it.
  entry_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    frame_.get_style_context()->add_class("focused");
    // Returning false lets the entry's own focus handling run as well.
    return false;
  });
  entry_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    frame_.get_style_context()->remove_class("focused");
    return false;
  });
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.pack_start(entry_, false, false);
  frame_.pack_start(column_, true, true);

  eye_.get_style_context()->add_class("image-button");
  eye_.get_style_context()->add_class("auth-eye");
  eye_.set_relief(Gtk::RELIEF_NONE);
  // Pressing the eye with the mouse leaves the keyboard focus in the entry, so typing can go on.
  eye_.set_focus_on_click(false);
  eye_.set_valign(Gtk::ALIGN_CENTER);
  eye_.add(eyeIcon_);
  // show_all skips the eye and everything in it, so its icon is shown separately and
  // setVisibilityAction alone decides about the button.
  eye_.set_no_show_all(true);
  eyeIcon_.show();
  eye_.signal_clicked().connect([this] {
    if (toggle_) toggle_();
  });
  frame_.pack_end(eye_, false, false);
  pack_start(frame_, false, false);

  errorLabel_.set_xalign(0);
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_max_width_chars(1);
  errorLabel_.get_style_context()->add_class("body-small");
  errorLabel_.get_style_context()->add_class("auth-field-error");
  errorLabel_.set_no_show_all(true);
  pack_start(errorLabel_, false, false);

  AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &AuthTextField::showEye));
}

void AuthTextField::setLabel(const std::string& label) {
  label_ = label;
  caption_.set_text(label);
  setAccessibleName(entry_, label);
  showEye();
}

void AuthTextField::setHidden(bool hidden) {
  entry_.set_visibility(!hidden);
  if (hidden) entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  showEye();
}

void AuthTextField::setVisibilityAction(std::function<void()> toggle) {
  toggle_ = std::move(toggle);
  eye_.set_visible(static_cast<bool>(toggle_));
}

void AuthTextField::setError(std::optional<std::string> error) {
  error_ = std::move(error);
  errorLabel_.set_text(error_.value_or(""));
  errorLabel_.set_visible(error_.has_value());
  if (error_) {
    frame_.get_style_context()->add_class("error");
  } else {
    frame_.get_style_context()->remove_class("error");
  }
}

// A submit action wins over the input action. Otherwise "next" walks the chain past fields that
// cannot take input: with A, B and C linked and B disabled, Enter in A focuses C. The links are
// plain pointers, so linked fields must outlive their use here.
void AuthTextField::activate() {
  if (submit_) {
    submit_();
    return;
  }
  if (action_ != InputAction::next) return;
  AuthTextField* next = next_;
  while (next != nullptr && !canTakeInput(*next)) next = next->next_;
  if (next != nullptr) {
    next->focusInput();
  } else if (auto* top = get_toplevel()) {
    top->child_focus(Gtk::DIR_TAB_FORWARD);
  }
}

void AuthTextField::showEye() {
  const bool isHidden = hidden();
  eyeIcon_.setIcon(isHidden ? AppIcons::visibilityOff : AppIcons::visibility);
  eye_.set_tooltip_text(label_);
  // The icon shows the present state, while the accessible name says what a press will do: a
  // hidden "Password" is announced as "Show Password".
  setAccessibleName(eye_, isHidden ? tr("Show ", "显示") + label_ : tr("Hide ", "隐藏") + label_);
}

}  // namespace melliwax
