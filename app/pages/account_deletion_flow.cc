/*
 * Runs account deletion from two confirmations through stopping sync and deleting the cloud
 * account to local clean-up and sign-out. Each stage starts the next from a callback, and these
 * callbacks hold the shared Deletion that carries the state. Up to the second confirmation a
 * vanished page ends the flow; after that the work goes on and only the messages are dropped. The
 * outside effects come in as AccountDeletionSteps, so the flow itself names no service.
 */
#include "pages/account_deletion_flow.h"

#include <chrono>
#include <string>

#include "l10n/app_localizations.h"
#include "pages/delete_account_confirm_dialog.h"
#include "services/active_focus_store.h"
#include "services/sync_service.h"
#include "utils/app_log.h"
#include "utils/error_text.h"
#include "widgets/modal_dialog.h"
#include "widgets/overlay_host.h"

namespace melliwax {

namespace {

// Used for the failure messages; the closing message in finish takes the snackbar's default
// duration.
constexpr std::chrono::milliseconds kErrorDuration{4000};

// One run of the flow, kept alive by the callbacks that continue it.
struct Deletion : std::enable_shared_from_this<Deletion> {
  Deletion(Gtk::Widget& page, std::shared_ptr<const bool> alive, AccountDeletionSteps steps)
      : page(page), alive(std::move(alive)), steps(std::move(steps)) {}

  void ask();
  void confirm();
  void stopSyncThenDelete();
  void onDeleted(std::exception_ptr error);
  void cleanUp();
  void finish();
  // Runs one local clean-up step; a failure is printed after `failureLine` and remembered.
  void attempt(const std::function<void()>& step, std::string_view failureLine);
  void tell(const std::string& text, std::chrono::milliseconds duration = SnackbarSpec{}.duration);

  Gtk::Widget& page;
  // Has to be checked before page is used in a later callback, since page is a plain reference
  // that does not keep the widget alive.
  std::shared_ptr<const bool> alive;
  AccountDeletionSteps steps;
  bool syncWasOn = false;
  // Set by any failed clean-up step and read once in finish, to choose the closing message.
  bool cleanUpFailed = false;
};

void Deletion::ask() {
  AlertDialogSpec spec;
  spec.title = tr("Delete account?", "删除账号？");
  spec.message = tr(
      "Your account and all of its data are permanently deleted — gardens, flowers and focus records in the "
      "cloud, and the local copy on this device. This cannot be undone. To just pause sync or switch "
      "accounts, sign out instead — your data stays.",
      "账号及其全部数据将被永久删除：云端的花园、花朵与专注记录，以及本机这份数据。此操作无法撤销。如果只是想"
      "暂停"
      "同步或换个账号，退出登录即可，数据会保留。");
  spec.actions.push_back({tr("Cancel", "取消"), false, DialogActionStyle::text});
  spec.actions.push_back({tr("Continue", "继续"), true, DialogActionStyle::text});
  showAlertDialog(page, std::move(spec), [self = shared_from_this()](std::any result) {
    // The pointer form of any_cast gives null instead of throwing when the result holds no bool,
    // so closing the dialog without a choice counts as cancelling.
    const bool* chosen = std::any_cast<bool>(&result);
    if (chosen != nullptr && *chosen) self->confirm();
  });
}

void Deletion::confirm() {
  // The page may have gone while the first dialog was open, and the second one needs it as its
  // parent.
  if (!*alive) return;
  showDeleteAccountConfirmDialog(page, [self = shared_from_this()](bool confirmed) {
    if (confirmed && *self->alive) self->stopSyncThenDelete();
  });
}

// Sync must be stopped before the deletion request goes out, so a failure to stop it ends the flow
// with the account untouched.
void Deletion::stopSyncThenDelete() {
  // Read before stopSync, which may change the setting; the failure path needs the earlier value.
  syncWasOn = steps.syncEnabled();
  try {
    steps.stopSync();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    steps.print("Stop sync before account deletion failed: " + errorText(error));
    // Sync is turned back on only if it was on before, so a user who had it off does not find it
    // enabled. A failure here is just printed, and the message below still reports the original
    // error.
    if (syncWasOn) {
      try {
        steps.setSyncEnabled(true);
      } catch (...) {
        steps.print("Restore sync after stopping it for deletion failed: " +
                    errorText(std::current_exception()));
      }
    }
    tell(deleteAccountErrorMessage(error, AppLocalizations::active()), kErrorDuration);
    return;
  }
  steps.deleteAccount(
      [self = shared_from_this()](backend::Outcome<void> outcome) { self->onDeleted(outcome.error()); });
}

// A null error means success. The page is not checked here, because local data has to be cleared
// even if the user has left.
void Deletion::onDeleted(std::exception_ptr error) {
  if (!error) {
    cleanUp();
    return;
  }
  // Sync stays off: the account may be gone or half gone, and must not be written to again.
  steps.print("Delete account failed: " + errorText(error));
  tell(deleteAccountErrorMessage(error, AppLocalizations::active()) + " " +
           tr("Account deletion could not be confirmed. Sync is staying off to protect your data; please "
              "check again later.",
              "无法确认账号是否已删除。为保护数据，同步保持关闭，请稍后检查。"),
       kErrorDuration);
}

// The steps are independent: attempt swallows a failure, so one that fails does not keep the next
// from running. Sign-out comes last and, being asynchronous, leads to finish from its callback.
void Deletion::cleanUp() {
  attempt(steps.clearLocalData, "Clear local data after account deletion failed: ");
  attempt(steps.clearActiveFocus, "Clear active focus after account deletion failed: ");
  steps.signOut([self = shared_from_this()](backend::Outcome<void> outcome) {
    if (!outcome.ok()) {
      self->steps.print("Sign out after account deletion failed: " + errorText(outcome.error()));
      self->cleanUpFailed = true;
    }
    // Reached after a failed sign-out too, so the user gets a closing message either way.
    self->finish();
  });
}

void Deletion::attempt(const std::function<void()>& step, std::string_view failureLine) {
  try {
    step();
  } catch (...) {
    steps.print(std::string(failureLine) + errorText(std::current_exception()));
    cleanUpFailed = true;
  }
}

// The cloud account is already gone at this point, so a failed clean-up changes the wording but is
// not reported as a failed deletion.
void Deletion::finish() {
  tell(cleanUpFailed ? tr("The account was deleted from the cloud, but local cleanup was incomplete. Please "
                          "check this device's data.",
                          "账号已从云端删除，但本机清理未完成。请检查本机数据。")
                     : tr("Account deleted", "账号已删除"));
}

// With the page gone the message is dropped silently; failures have been printed by then.
void Deletion::tell(const std::string& text, std::chrono::milliseconds duration) {
  if (*alive) showSnackbar(page, {.text = text, .duration = duration});
}

}  // namespace

// The steps capture the three services by reference, so these must outlive not only the returned
// value but also a flow still waiting for its callbacks.
AccountDeletionSteps AccountDeletionSteps::of(SyncService& sync, AuthService& auth,
                                              ActiveFocusStore& activeFocus) {
  return {
      .syncEnabled = [&sync] { return sync.enabled().value(); },
      .stopSync = [&sync] { sync.stopForAccountDeletion(); },
      .setSyncEnabled = [&sync](bool on) { sync.setEnabled(on); },
      .deleteAccount = [&auth](AuthService::Done<void> done) { auth.deleteAccount(std::move(done)); },
      .clearLocalData = [&sync] { sync.clearLocalData(); },
      .clearActiveFocus = [&activeFocus] { activeFocus.clear(); },
      .signOut = [&auth](AuthService::Done<void> done) { auth.signOut(std::move(done)); },
      .print = [](std::string_view line) { appLog(line); },
  };
}

AccountDeletionSteps AccountDeletionSteps::shared() {
  return of(SyncService::instance(), AuthService::instance(), ActiveFocusStore::instance());
}

void startAccountDeletion(Gtk::Widget& page, std::shared_ptr<const bool> alive, AccountDeletionSteps steps) {
  // The temporary shared pointer ends with this statement; from then on the dialog callback made
  // in ask owns the flow. It must be created as shared, since ask calls shared_from_this. The page
  // is used at once without a check, so it has to exist at the call.
  std::make_shared<Deletion>(page, std::move(alive), std::move(steps))->ask();
}

}  // namespace melliwax
