#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "widgets/app_icons.h"

namespace melliwax {

// One line of account input: an outlined, filled box with a leading icon, the label above the
// typed text and, when the page gives a visibility action, an eye button at the end; the error
// text sits under the box. Hidden text shows one "•" per character.
class AuthTextField : public Gtk::Box {
 public:
  // What Enter does when no submit action is set: "next" moves to the next field, "done" ends input.
  enum class InputAction { next, done };
  // The icon of a field that takes a mailed code ("verified_user" of the icon font).
  static constexpr char32_t kCodeIcon = 0xe8e8;

  AuthTextField(char32_t icon, Gtk::InputPurpose keyboard = Gtk::INPUT_PURPOSE_FREE_FORM);

  void setLabel(const std::string& label);
  const std::string& label() const { return label_; }
  void setHidden(bool hidden);
  bool hidden() const { return !entry_.get_visibility(); }
  void setInputAction(InputAction action) { action_ = action; }
  InputAction inputAction() const { return action_; }
  // Runs on Enter; none: Enter follows the input action.
  void setSubmitAction(std::function<void()> submit) { submit_ = std::move(submit); }
  // Shows the eye button, which runs `toggle`; none hides it.
  void setVisibilityAction(std::function<void()> toggle);
  // Where "next" goes; without one the keyboard moves on as Tab would.
  void setNextField(AuthTextField* next) { next_ = next; }
  // The error under the box; none hides it.
  void setError(std::optional<std::string> error);
  std::optional<std::string> error() const { return error_; }

  std::string text() const { return entry_.get_text(); }
  void setText(const std::string& text) { entry_.set_text(text); }
  void focusInput() { entry_.grab_focus(); }

  Gtk::Entry& entry() { return entry_; }
  Gtk::Button& eyeButton() { return eye_; }
  const Gtk::Label& errorLabel() const { return errorLabel_; }

 private:
  void activate();
  void showEye();

  std::string label_;
  InputAction action_ = InputAction::next;
  std::function<void()> submit_;
  std::function<void()> toggle_;
  AuthTextField* next_ = nullptr;
  std::optional<std::string> error_;

  Gtk::Box frame_{Gtk::ORIENTATION_HORIZONTAL, 12};
  IconView icon_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label caption_;
  Gtk::Entry entry_;
  Gtk::Button eye_;
  IconView eyeIcon_{AppIcons::visibilityOff, 20};
  Gtk::Label errorLabel_;
};

}  // namespace melliwax
