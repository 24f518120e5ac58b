/*
 * Asks before a flower or a garden is deleted and passes the answer to `done`; the deleting itself
 * is left to the caller. The two public functions only word the question, and confirmDelete()
 * builds the dialog and turns its result into a bool.
 */
#include "pages/delete_confirmation.h"

#include "l10n/app_localizations.h"
#include "widgets/modal_dialog.h"

namespace melliwax {

namespace {

void confirmDelete(Gtk::Widget& context, std::string title, std::string message,
                   std::function<void(bool)> done) {
  AlertDialogSpec spec;
  spec.title = std::move(title);
  spec.message = std::move(message);
  // The bool given to each action is what comes back as the result, so its type must stay the one
  // cast to below.
  spec.actions.push_back({tr("Cancel", "取消"), false, DialogActionStyle::text});
  spec.actions.push_back({tr("Delete", "删除"), true, DialogActionStyle::destructive});
  showAlertDialog(context, std::move(spec), [done = std::move(done)](std::any result) {
    // A dialog closed without an answer gives null here and is reported as false.
    const bool* confirmed = std::any_cast<bool>(&result);
    done(confirmed != nullptr && *confirmed);
  });
}

}  // namespace

void confirmDeleteFlower(Gtk::Widget& context, const std::string& title, std::function<void(bool)> done) {
  confirmDelete(context, tr("Delete Flower?", "删除花朵？"),
                AppLocalizations::isChinese() ? "删除“" + title + "”？此操作无法撤销。"
                                              : "Delete \"" + title + "\"? This cannot be undone.",
                std::move(done));
}

void confirmDeleteGarden(Gtk::Widget& context, const std::string& name, std::function<void(bool)> done) {
  // The message names the flowers because they go with the garden, unlike the question for a
  // single flower.
  confirmDelete(context, tr("Delete Garden?", "删除花园？"),
                AppLocalizations::isChinese()
                    ? "删除“" + name + "”及其所有花朵？此操作无法撤销。"
                    : "Delete \"" + name + "\" and all its flowers? This cannot be undone.",
                std::move(done));
}

}  // namespace melliwax
