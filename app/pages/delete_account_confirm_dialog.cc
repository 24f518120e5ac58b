/*
 * Builds a dialog that asks for a typed word and reports a yes or no. Each edit of the field runs
 * showMatch(), which enables the delete button while matches() holds. Enter and both buttons end
 * in closeModal() with a bool, which showDeleteAccountConfirmDialog() unwraps from a std::any and
 * hands to `done`.
 */
#include "pages/delete_account_confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "utils/trimmed.h"
#include "widgets/modal_dialog.h"
#include "widgets/widget_tree.h"

namespace melliwax {

namespace {

// Sets the accessible name together with the label, so a screen reader announces the same text.
void nameButton(Gtk::Button& button, const std::string& label) {
  button.set_label(label);
  setAccessibleName(button, label);
  button.get_style_context()->add_class("text-button");
}

}  // namespace

std::string DeleteAccountConfirmDialog::word() { return tr("DELETE", "删除"); }

DeleteAccountConfirmDialog::DeleteAccountConfirmDialog()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), word_(word()) {
  get_style_context()->add_class("kit-dialog-body");

  title_.set_text(tr("Confirm permanent deletion", "确认永久删除"));
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("title-large");
  title_.get_style_context()->add_class("kit-dialog-title");
  pack_start(title_, false, false);

  message_.set_text(tr("This cannot be undone. Type \"" + word_ + "\" to confirm deleting your account.",
                       "此操作不可恢复。请输入「" + word_ + "」确认删除账号。"));
  message_.set_xalign(0);
  message_.set_line_wrap(true);
  // Limits the line to about 48 characters, so the long sentence wraps rather than stretching the
  // dialog.
  message_.set_max_width_chars(48);
  message_.get_style_context()->add_class("body-medium");
  message_.get_style_context()->add_class("kit-dialog-message");
  pack_start(message_, false, false);

  const std::string hint = tr("Type " + word_, "请输入 " + word_);
  field_.set_placeholder_text(hint);
  setAccessibleName(field_, hint);
  // A word to copy letter for letter: nothing may correct or complete it.
  field_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  field_.get_style_context()->add_class("body-medium");
  field_.signal_changed().connect(sigc::mem_fun(*this, &DeleteAccountConfirmDialog::showMatch));
  field_.signal_activate().connect([this] {
    // Enter reaches this handler whatever the state of the delete button, so the word has to be
    // checked here too.
    if (matches()) closeModal(*this, true);
  });
  pack_start(field_, false, false);

  nameButton(cancel_, tr("Cancel", "取消"));
  cancel_.signal_clicked().connect([this] { closeModal(*this, false); });
  nameButton(delete_, tr("Delete Account", "删除账号"));
  delete_.signal_clicked().connect([this] {
    if (matches()) closeModal(*this, true);
  });
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.get_style_context()->add_class("kit-dialog-actions");
  actions_.pack_start(cancel_, false, false);
  actions_.pack_start(delete_, false, false);
  pack_start(actions_, false, false);

  // The changed signal has not fired for the empty field yet; this call makes the delete button
  // start out disabled.
  showMatch();
  show_all();
}

// With the word "DELETE", " DELETE " matches but "delete" does not. The comparison uses the stored
// word_, not word(), so a language switch while the dialog is open cannot make it differ from the
// word shown in the message.
bool DeleteAccountConfirmDialog::matches() const { return trimmed(field_.get_text()) == word_; }

void DeleteAccountConfirmDialog::showMatch() {
  const bool match = matches();
  delete_.set_sensitive(match);
  // Red and bold only while it can be pressed.
  if (match) {
    // Adding a class that is already set, or removing one that is not, changes nothing, so this
    // can run on every keystroke.
    delete_.get_style_context()->add_class("kit-destructive");
  } else {
    delete_.get_style_context()->remove_class("kit-destructive");
  }
}

void showDeleteAccountConfirmDialog(Gtk::Widget& context, std::function<void(bool)> done) {
  showModalDialog(
      context, std::make_unique<DeleteAccountConfirmDialog>(),
      [done = std::move(done)](std::any result) {
        // Gives null when the result is empty or not exactly a bool, and both count as a refusal.
        // Whatever closes the dialog with a yes must therefore pass a real bool.
        const bool* confirmed = std::any_cast<bool>(&result);
        done(confirmed != nullptr && *confirmed);
      },
      false);
}

}  // namespace melliwax
