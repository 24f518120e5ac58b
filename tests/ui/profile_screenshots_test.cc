// The profile page and its dialogs, drawn in both themes and both languages. The pictures go to
// $MELLIWAX_SCREENSHOT_DIR when it is set (scripts/page_screenshots.sh), else to a temporary
// directory.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sstream>

#include "account_fixture.h"
#include "fake_clock.h"
#include "pages/delete_account_confirm_dialog.h"
#include "pages/profile_page.h"
#include "profile_stores.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "screenshot_shots.h"
#include "services/active_focus_store.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "theme/app_theme.h"
#include "theme/font_loader.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::Shot;

// Draws the profile page and what opens from it, once per Shot, and hands each picture to a
// ScreenshotFolder. The fixture owns a signed-out page inside an overlay host. The first test
// draws that page, while the second builds a signed-in page of its own over the same device
// stores. Both follow one cycle: click a row or button, run the main loop until the result stands
// still, draw, then close a dialog before opening the next. The pictures are not compared here, so
// a failure means that something did not open, settle or close.
class ProfileScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() { loadAppFonts(); }

  ProfileScreenshotTest() { stores_.analytics.init(); }

  void write(const std::string& picture) { shots_.write(picture, GetParam(), host_); }

  // Opens the dialog of a row, waits until it stands still and draws the page with it.
  void writeDialog(Gtk::Button& row, const std::string& picture) {
    // The layer is looked up straight after the click, so the row's handler has to open its dialog
    // before it returns.
    row.clicked();
    ModalLayer* dialog = host_.topModal();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(testing::runUntil([&] { return dialog->get_mapped() && dialog->progress() >= 1.0; }));
    testing::pump(150);
    write(picture);
    dialog->dismiss();
    // The next call takes the topmost layer, so this one has to be gone first. A failed ASSERT
    // leaves only this helper; the calling test goes on to its next statement.
    ASSERT_TRUE(testing::runUntil([&] { return host_.modalCount() == 0; }));
  }

  // Declared first because the services, the page and the host below are built from these stores,
  // and members are destroyed in reverse order.
  testing::ProfileStores stores_;
  Observable<std::string> userId_{"device-1"};
  testing::AccountFixture signedOut_{false};
  SyncService signedOutSync_{signedOut_.preferences, signedOut_.auth, stores_.analytics,
                             signedOut_.syncParts()};
  ActiveFocusStore signedOutFocus_{signedOut_.preferences, signedOut_.gardens, stores_.clock,
                                   signedOut_.log.logger};
  // Stands before the page so that the shot's language already applies while the page is built.
  testing::ScopedLanguage language_{GetParam().language};
  ProfilePage page_{
      stores_.services(userId_, signedOut_.users, signedOut_.auth, signedOutSync_,
                       AccountDeletionSteps::of(signedOutSync_, signedOut_.auth, signedOutFocus_))};
  OverlayHost host_{page_, stores_.clock};
  testing::ScreenshotFolder shots_;
};

TEST_P(ProfileScreenshotTest, ProfilePageAndItsDialogs) {
  const Shot shot = GetParam();
  AppTheme::apply(shot.dark);
  stores_.theme.setMode(shot.dark ? ThemeMode::dark : ThemeMode::system);
  stores_.locale.setLocale(shot.language);
  // The page was built with the fixture, before these writes. The check below that the auto-break
  // switch is on therefore also shows that the page takes up a value stored after its
  // construction.
  stores_.daily.setGoal(5);
  stores_.settings.saveAll({{"auto_break", "1"}});

  Gtk::Window window;
  testing::showInWindow(window, host_, 720, 1000);
  testing::pump(150);
  testing::expectThemeReached(host_, shot.dark);
  EXPECT_TRUE(page_.autoBreakRow().control().get_active());
  write("profile-page");

  writeDialog(page_.themeRow(), "profile-theme-dialog");
  writeDialog(page_.languageRow(), "profile-language-dialog");
  writeDialog(page_.dailyGoalRow(), "profile-goal-dialog");

  page_.notificationRow().clicked();
  testing::pump(400);
  // Without this check a missing message would still give a picture, just one of the bare page.
  ASSERT_NE(host_.currentSnackbar(), nullptr);
  write("profile-notifications");
}

// The dialog open under `host` once it stands still, or null.
ModalLayer* settledDialog(Gtk::Widget& host) {
  ModalLayer* dialog = nullptr;
  testing::runUntil([&] {
    // Closed layers are skipped, so a dialog that is still on its way out does not count as open.
    // When no dialog is open the predicate never holds, and a null answer takes the whole runUntil
    // wait.
    dialog = testing::findDescendant<ModalLayer>(host, [](ModalLayer& layer) { return !layer.isClosed(); });
    return dialog != nullptr && dialog->get_mapped() && dialog->progress() >= 1.0;
  });
  testing::pump(150);
  return dialog;
}

TEST_P(ProfileScreenshotTest, SignedInProfilePageItsDialogsAndTheProfileEditor) {
  const Shot shot = GetParam();
  AppTheme::apply(shot.dark);
  stores_.theme.setMode(shot.dark ? ThemeMode::dark : ThemeMode::system);
  stores_.locale.setLocale(shot.language);

  // Declared before the sync service, the page and the host, which use it and are destroyed before
  // it.
  testing::AccountFixture account;
  const std::string email = account.confirmedAccount();
  ASSERT_TRUE(
      account.await<void>([&](auto done) { account.auth.signIn(email, "correct horse 7", done); }).ok());
  ASSERT_TRUE(
      account.await<void>([&](auto done) { account.auth.updateDisplayName("Worker Bee", done); }).ok());
  SyncService sync(account.preferences, account.auth, stores_.analytics, account.syncParts());
  sync.init();
  sync.setEnabled(true);
  ActiveFocusStore activeFocus(account.preferences, account.gardens, stores_.clock, account.log.logger);
  ProfilePage page(stores_.services(account.users.userIdChanges(), account.users, account.auth, sync,
                                    AccountDeletionSteps::of(sync, account.auth, activeFocus)));
  // The navigator sits inside the host, so dialogs cover whatever page is on top, while the
  // profile editor is pushed as a page beside them.
  Navigator navigator(page);
  OverlayHost host(navigator, stores_.clock);
  Gtk::Window window;
  testing::showInWindow(window, host, 720, 1000);
  testing::pump(150);
  testing::expectThemeReached(host, shot.dark);
  // Written through shots_ directly because write() draws host_, which holds the signed-out page.
  shots_.write("profile-page-signed-in", shot, host);

  page.logOutButton()->clicked();
  ModalLayer* dialog = settledDialog(host);
  ASSERT_NE(dialog, nullptr);
  shots_.write("profile-log-out-dialog", shot, host);
  dialog->dismiss();
  ASSERT_TRUE(testing::runUntil([&] { return settledDialog(host) == nullptr; }));

  page.deleteAccountRow()->clicked();
  dialog = settledDialog(host);
  ASSERT_NE(dialog, nullptr);
  shots_.write("profile-delete-account-dialog", shot, host);
  // The button is found by its accessible name; tr() gives the text in the current language, so
  // one lookup serves both languages.
  auto* proceed = testing::findDescendant<Gtk::Button>(
      *dialog, [](Gtk::Button& button) { return testing::accessibleName(button) == tr("Continue", "继续"); });
  ASSERT_NE(proceed, nullptr);
  proceed->clicked();
  // The first dialog may still be open on early polls. Waiting for any settled dialog could stop
  // at that one, so the predicate also looks for the confirmation inside it.
  ASSERT_TRUE(testing::runUntil([&] {
    ModalLayer* open = settledDialog(host);
    return open != nullptr && testing::findDescendant<DeleteAccountConfirmDialog>(*open) != nullptr;
  }));
  // Looked up again because the earlier pointer belongs to the first dialog.
  dialog = settledDialog(host);
  auto* confirmation = testing::findDescendant<DeleteAccountConfirmDialog>(*dialog);
  shots_.write("profile-delete-account-confirm-dialog", shot, host);
  // The word is typed only to draw the confirmed state. The dialog is then cancelled, and the
  // account has to be still signed in afterwards.
  confirmation->field().set_text(DeleteAccountConfirmDialog::word());
  testing::pump(150);
  shots_.write("profile-delete-account-confirmed-dialog", shot, host);
  confirmation->cancelButton().clicked();
  ASSERT_TRUE(testing::runUntil([&] { return settledDialog(host) == nullptr; }));
  EXPECT_TRUE(account.auth.isSignedIn());

  page.editProfileRow().clicked();
  // The starting page does not count towards the depth, so 1 means that the editor alone has been
  // pushed.
  ASSERT_TRUE(testing::runUntil([&] { return navigator.depth() == 1 && !navigator.transitioning(); }));
  testing::pump(150);
  shots_.write("profile-edit-page", shot, host);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, ProfileScreenshotTest, testing::everyThemeAndLanguage(),
                         testing::shotTestName);

}  // namespace
}  // namespace melliwax
