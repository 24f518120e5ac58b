/*
 * Wraps one action in a button that swaps its label for a progress ring while work is running. The
 * owner calls setBusy around the work; the button does not enter or leave the busy state by
 * itself.
 */
#include "widgets/auth_submit_button.h"

#include "widgets/auth_stylesheet.h"
#include "widgets/widget_tree.h"

namespace melliwax {

AuthSubmitButton::AuthSubmitButton(std::function<void()> action) : action_(std::move(action)) {
  installAuthStylesheet();
  get_style_context()->add_class("filled");
  get_style_context()->add_class("auth-submit");
  set_hexpand(true);
  label_.get_style_context()->add_class("label-large");
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  ring_.set_halign(Gtk::ALIGN_CENTER);
  ring_.set_valign(Gtk::ALIGN_CENTER);
  face_.add(label_, "label");
  face_.add(ring_, "busy");
  face_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // Label and ring take the same room, so the button keeps its size when it gets busy.
  face_.set_homogeneous(true);
  add(face_);
  face_.show_all();
}

void AuthSubmitButton::setLabel(const std::string& label) {
  label_.set_text(label);
  setAccessibleName(*this, label);
}

void AuthSubmitButton::setBusy(bool busy) {
  busy_ = busy;
  face_.set_visible_child(busy ? static_cast<Gtk::Widget&>(ring_) : label_);
  set_sensitive(!busy);
}

void AuthSubmitButton::on_clicked() {
  Gtk::Button::on_clicked();
  // Being insensitive stops user input, but a clicked signal emitted from code still arrives here,
  // so the busy state is checked as well.
  if (!busy_ && action_) action_();
}

}  // namespace melliwax
