#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string_view>

#include "services/auth_service.h"

namespace melliwax {

class ActiveFocusStore;
class SyncService;

// What the account deletion does at each of its steps. The program's are those of the services;
// a test swaps single steps to make them fail.
struct AccountDeletionSteps {
  // Whether the cloud-sync switch is on.
  std::function<bool()> syncEnabled;
  // Stops syncing and stores the switch off; throws when it cannot.
  std::function<void()> stopSync;
  // Stores the switch (to turn it back on after a failed stop); throws when it cannot.
  std::function<void(bool)> setSyncEnabled;
  // Has the server delete the signed-in account.
  std::function<void(AuthService::Done<void>)> deleteAccount;
  // Removes every local row and the upload queue; throws when it cannot.
  std::function<void()> clearLocalData;
  // Forgets the saved focus interval; throws when it cannot.
  std::function<void()> clearActiveFocus;
  std::function<void(AuthService::Done<void>)> signOut;
  // A debug line.
  std::function<void(std::string_view)> print;

  static AccountDeletionSteps of(SyncService& sync, AuthService& auth, ActiveFocusStore& activeFocus);
  static AccountDeletionSteps shared();
};

// Deletes the account after asking twice: sync stops first (and comes back on when that fails),
// then the server deletes the account; a failure there keeps sync off, because whether the
// account still exists is unknown. After the deletion this device's copy is wiped and the user
// signed out, each clean-up attempted whatever the others did. Dialogs and messages appear over
// `page` while `alive` is true.
void startAccountDeletion(Gtk::Widget& page, std::shared_ptr<const bool> alive, AccountDeletionSteps steps);

}  // namespace melliwax
