/*
 * Builds the message bar inside a revealer, with an action button and a close button only when the
 * spec asks for them. Both buttons report through done_; the widget neither hides itself nor runs
 * a timer for the duration, so its owner has to act on both.
 */
#include "widgets/snackbar.h"

#include "widgets/app_icons.h"
#include "widgets/kit_language.h"
#include "widgets/widget_tree.h"

namespace melliwax {

Snackbar::Snackbar(const SnackbarSpec& spec) : text_(spec.text) {
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_transition_duration(220);
  bar_.get_style_context()->add_class("kit-snackbar");
  label_.set_text(spec.text);
  label_.set_line_wrap(true);
  label_.set_max_width_chars(60);
  label_.set_xalign(0);
  label_.set_hexpand(true);
  label_.get_style_context()->add_class("body-medium");
  bar_.pack_start(label_, true, true);
  if (spec.action) {
    actionButton_.emplace(spec.action->label);
    actionButton_->get_style_context()->add_class("kit-snackbar-action");
    actionButton_->set_valign(Gtk::ALIGN_CENTER);
    setAccessibleName(*actionButton_, spec.action->label);
    // The function is copied into the handler, which can outlive the spec. It runs before done_ is
    // emitted, and done_ is emitted even if the function is empty.
    actionButton_->signal_clicked().connect([this, run = spec.action->run] {
      if (run) run();
      done_.emit();
    });
    bar_.pack_start(*actionButton_, false, false);
  }
  if (spec.persistent) {
    closeButton_.emplace();
    closeButton_->add(*makeIcon(AppIcons::close, 20));
    closeButton_->get_style_context()->add_class("kit-snackbar-close");
    closeButton_->set_valign(Gtk::ALIGN_CENTER);
    const char* closeName = kitUsesChinese() ? "关闭" : "Close";
    closeButton_->set_tooltip_text(closeName);
    setAccessibleName(*closeButton_, closeName);
    closeButton_->signal_clicked().connect([this] { done_.emit(); });
    bar_.pack_start(*closeButton_, false, false);
  }
  setAccessibleName(bar_, spec.text);
  add(bar_);
  // Shows the contents but not the revealer itself, which also stays collapsed until its child is
  // revealed.
  show_all_children();
}

}  // namespace melliwax
