/*
 * Builds centred dialogs on top of the modal layer, which supplies the scrim, the focus handling
 * and the closing. The alert helper turns its spec into a column of widgets and passes it to the
 * general function, which wraps it in a dialog and presents it on the overlay host found from the
 * context widget. The dialog then answers the layer's requests for a position and fades with its
 * progress. A click on an action button goes back through closeModal, which finds the layer around
 * the button and delivers that action's result to the callback.
 */
#include "widgets/modal_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "widgets/overlay_host.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {
// Gap kept on each side of the dialog, so it counts twice in the size limits.
constexpr int kMargin = 24;
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;
}  // namespace

// The content is not a managed widget: content_ owns it while the scroller merely shows it. Since
// scroller_ is declared after content_, it is destroyed first.
ModalDialog::ModalDialog(std::unique_ptr<Gtk::Widget> content, ResultCallback onResult,
                         bool barrierDismissible)
    : ModalLayer(std::move(onResult), barrierDismissible), content_(std::move(content)) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Without this the scroller would ask for little more than its minimum height; place() sets the
  // upper limit, beyond which the content scrolls.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_propagate_natural_width(true);
  scroller_.add(*content_);
  scroller_.get_style_context()->add_class("kit-dialog");
  setSurfaceContent(scroller_);
  scroller_.show_all();
  // Stays transparent until onProgress raises the opacity, so the dialog does not flash before its
  // fade.
  surface().set_opacity(0);
}

Gdk::Rectangle ModalDialog::place(int width, int height) {
  const int available = std::max(1, width - 2 * kMargin);
  // The available width is applied last, so it beats the minimum. In a host 1000 wide, content
  // that wants 200 gets 280; in a host 300 wide, 252 are available and the dialog gets 252.
  const int dialogWidth =
      std::min(std::max(naturalWidth(std::min(available, kMaxWidth)), kMinWidth), available);
  const int dialogHeight = std::max(1, std::min(naturalHeight(dialogWidth), height - 2 * kMargin));
  // A short rise while it fades in.
  const int rise = static_cast<int>(16 * (1.0 - progress()));
  // At progress 0.5 the dialog sits 8px below its centred position, and at 1 exactly on it.
  return Gdk::Rectangle((width - dialogWidth) / 2, (height - dialogHeight) / 2 + rise, dialogWidth,
                        dialogHeight);
}

void ModalDialog::onProgress(double progress) { surface().set_opacity(progress); }

ModalDialog& showModalDialog(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> content,
                             ResultCallback onResult, bool barrierDismissible) {
  return OverlayHost::of(context).present(
      std::make_unique<ModalDialog>(std::move(content), std::move(onResult), barrierDismissible));
}

// An empty title, message, body or action list simply leaves out its widgets.
ModalDialog& showAlertDialog(Gtk::Widget& context, AlertDialogSpec spec, ResultCallback onResult) {
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->get_style_context()->add_class("kit-dialog-body");
  if (!spec.title.empty()) {
    auto* title = Gtk::manage(new Gtk::Label(spec.title));
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->get_style_context()->add_class("title-large");
    title->get_style_context()->add_class("kit-dialog-title");
    column->pack_start(*title, false, false);
  }
  if (!spec.message.empty()) {
    auto* message = Gtk::manage(new Gtk::Label(spec.message));
    message->set_xalign(0);
    message->set_line_wrap(true);
    message->set_max_width_chars(48);
    message->get_style_context()->add_class("body-medium");
    message->get_style_context()->add_class("kit-dialog-message");
    column->pack_start(*message, false, false);
  }
  // Ownership passes from the spec to the column here.
  if (spec.body) column->pack_start(*Gtk::manage(spec.body.release()), false, false);
  if (!spec.actions.empty()) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(spec.centerActions ? Gtk::ALIGN_CENTER : Gtk::ALIGN_END);
    row->get_style_context()->add_class("kit-dialog-actions");
    for (auto& action : spec.actions) {
      auto* button = Gtk::manage(new Gtk::Button(action.label));
      auto style = button->get_style_context();
      switch (action.style) {
        case DialogActionStyle::text:
          style->add_class("text-button");
          break;
        case DialogActionStyle::filled:
          style->add_class("filled");
          break;
        case DialogActionStyle::destructive:
          style->add_class("text-button");
          style->add_class("kit-destructive");
          break;
      }
      setAccessibleName(*button, action.label);
      // The layer is looked up at click time because the button is not inside one yet. The handler
      // keeps its own copy of the result, as the spec is gone by then.
      button->signal_clicked().connect([button, result = action.result] { closeModal(*button, result); });
      row->pack_start(*button, false, false);
    }
    column->pack_start(*row, false, false);
  }
  return showModalDialog(context, std::move(column), std::move(onResult), spec.barrierDismissible);
}

}  // namespace melliwax
