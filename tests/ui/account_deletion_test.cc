// The profile page's account actions end to end: the profile editor opened from the page, and the
// account deletion flow against the local backend over a temporary encrypted database, with the
// real sync service and saved-interval store. Single steps are made to fail by wrapping the real
// ones, to show what each failure leaves behind.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sstream>
#include <stdexcept>

#include "account_fixture.h"
#include "fake_clock.h"
#include "local_backend.h"
#include "pages/delete_account_confirm_dialog.h"
#include "pages/edit_profile_page.h"
#include "pages/profile_page.h"
#include "profile_stores.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "services/active_focus_store.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using devbackend::testing::LocalBackend;
using testing::accessibleName;
using testing::findDescendant;
using testing::runUntil;
using testing::ScopedLanguage;

// Shared by signIn() and canSignInAgain(), so a refused sign-in there points to the account and
// not to a different password.
const std::string kPassword = "correct horse 7";

const char* const kIncomplete =
    "The account was deleted from the cloud, but local cleanup was incomplete. Please check this device's "
    "data.";

class AccountDeletionTest : public ::testing::Test {
 protected:
  // The backend is one instance shared by the tests, so it is reset before each test as well as
  // after it. The services are initialised here because signIn() and openPage() use them straight
  // away.
  AccountDeletionTest() {
    stores_.analytics.init();
    sync_.init();
    LocalBackend::shared().post("/__test/reset", "{}");
  }
  ~AccountDeletionTest() override { LocalBackend::shared().post("/__test/reset", "{}"); }

  // Signs in to a new account, with the sync switch as given, and writes a garden with a
  // flower, a finished interval and a saved running interval on this device.
  void signIn(bool syncOn) {
    // A failed ASSERT returns from the function it stands in, which is why this helper returns
    // void and its results are left in members.
    email_ = account_.confirmedAccount(kPassword);
    ASSERT_TRUE(account_.await<void>([&](auto done) { account_.auth.signIn(email_, kPassword, done); }).ok());
    ASSERT_TRUE(
        account_.await<void>([&](auto done) { account_.auth.updateDisplayName("Worker Bee", done); }).ok());
    // Read only after the sign-in, when the current user is the account. After a deletion the same
    // call gives the device's id, so the account's id has to be kept here to look for leftover
    // rows.
    accountId_ = account_.users.userId();
    Garden garden;
    garden.name = "Reading";
    // The inserted copy replaces the local one because it carries the id that the flower, the
    // session and the saved interval refer to.
    garden = account_.gardens.insertGarden(garden);
    Flower flower;
    flower.gardenId = *garden.id;
    flower.title = "Chapter one";
    flower = account_.gardens.insertFlower(flower);
    // The last argument lies 25 minutes before the first, in agreement with the duration of 25.
    account_.gardens.recordSession(account_.clock.now(), 25, flower.id, garden.id,
                                   account_.clock.now() - 25min);
    // The saved interval is not one of the rows that localRows() lists, so the tests check it
    // separately through activeFocus_.load().
    activeFocus_.save(ActiveFocusSession{.startedAt = account_.clock.now(), .gardenId = garden.id});
    if (syncOn) {
      // Sync is switched on only after the rows are written, and the wait ends when they are
      // uploaded. With syncOn false nothing here reaches the server, and it holds only the user
      // until a test adds rows itself.
      sync_.setEnabled(true);
      ASSERT_TRUE(runUntil([&] { return sync_.state().value() == SyncState::synced; }, 20000))
          << "the account's rows reached the server";
    }
  }

  // The program's steps, with debug lines kept for the test.
  AccountDeletionSteps realSteps() {
    // Everything but the printing is the real step. Tests that need a failure replace single
    // members of the returned value before handing it to openPage(). The print function captures
    // the fixture, so the steps must not be used after it is gone.
    AccountDeletionSteps steps = AccountDeletionSteps::of(sync_, account_.auth, activeFocus_);
    steps.print = [this](std::string_view line) { lines_.emplace_back(line); };
    return steps;
  }

  // Call it after signIn(), so the page starts with the account's rows. The navigator refers to
  // the page and the host to the navigator, so they are made in this order and have to be taken
  // down in the reverse one.
  ProfilePage& openPage(AccountDeletionSteps steps) {
    page_ = std::make_unique<ProfilePage>(stores_.services(account_.users.userIdChanges(), account_.users,
                                                           account_.auth, sync_, std::move(steps)));
    navigator_ = std::make_unique<Navigator>(*page_);
    host_ = std::make_unique<OverlayHost>(*navigator_, stores_.clock);
    testing::showInWindow(window_, *host_, 560, 900);
    return *page_;
  }

  // The dialog open in the window, or null.
  ModalLayer* openDialog() {
    // A layer that is already closed can still be found among the widgets, so it is skipped;
    // otherwise the first question could be mistaken for the second.
    return findDescendant<ModalLayer>(window_, [](ModalLayer& layer) { return !layer.isClosed(); });
  }

  // Waits until the layer is mapped and its opening has run to the end (progress 1.0), so that
  // clicks and keys reach a dialog that is ready. It returns a reference, which rules out ASSERT,
  // so it throws; GoogleTest reports the exception as a failure of the running test.
  ModalLayer& awaitDialog() {
    ModalLayer* layer = nullptr;
    if (!runUntil([&] {
          layer = openDialog();
          return layer != nullptr && layer->get_mapped() && layer->progress() >= 1.0;
        })) {
      throw std::runtime_error("no dialog opened");
    }
    return *layer;
  }

  // Polls instead of looking once, because a dialog may close a few main loop turns after the
  // click or key that dismisses it.
  bool noDialog() {
    return runUntil([&] { return openDialog() == nullptr; });
  }

  // Presses the button named `name` in the open dialog and waits until the dialog has gone.
  void answer(const std::string& name) {
    ModalLayer& layer = awaitDialog();
    auto* button =
        findDescendant<Gtk::Button>(layer, [&](Gtk::Button& b) { return accessibleName(b) == name; });
    if (button == nullptr) throw std::runtime_error("the dialog has no " + name);
    button->clicked();
    // Waits for this very layer to close, not for the window to be without dialogs: "Continue"
    // leads to a second dialog, which may already be open by then.
    if (!runUntil([&] { return layer.isClosed(); })) throw std::runtime_error("the dialog stayed open");
  }

  // "Delete Account", "Continue", then the word typed in the second dialog.
  DeleteAccountConfirmDialog& reachConfirmation() {
    // Needs a signed-in page, since the row is null for a guest. The first question is closed when
    // answer() returns, so the awaitDialog() below can only find the typed confirmation.
    page_->deleteAccountRow()->clicked();
    answer(AppLocalizations::isChinese() ? "继续" : "Continue");
    auto* dialog = findDescendant<DeleteAccountConfirmDialog>(awaitDialog());
    if (dialog == nullptr) throw std::runtime_error("the typed confirmation did not open");
    return *dialog;
  }

  // Runs the whole flow as the user confirms it and returns the message it ends with.
  std::string deleteAccount() {
    DeleteAccountConfirmDialog& dialog = reachConfirmation();
    // Takes the word from the dialog itself, so the same helper serves the English and the Chinese
    // cases.
    dialog.field().set_text(DeleteAccountConfirmDialog::word());
    dialog.deleteButton().clicked();
    // The deletion runs on after the click, and its end is seen by the snackbar. On a timeout the
    // placeholder text is returned, which makes the caller's comparison fail with a readable value
    // where a null snackbar would have been dereferenced.
    if (!runUntil([&] { return host_->currentSnackbar() != nullptr; }, 20000)) return "<no message>";
    // The text is read after some more turns of the main loop, so if a second message replaced the
    // first, the later one is returned and the comparison shows it.
    testing::pump(300);
    return host_->currentSnackbar()->text();
  }

  // Every local row of the synced tables, one text each.
  std::vector<std::string> localRows() {
    // Rows come out table by table, each ordered by id, so two snapshots can be compared directly.
    // A line names the owner, for example "session 25 of" and the user id, so a row handed to
    // another user shows up as a difference even if the number of rows is the same.
    std::vector<std::string> rows;
    AppDb db = account_.database.db();
    for (const auto& row : db.rawQuery("select 'garden of ' || user_id || ' default ' || is_default as line "
                                       "from gardens order by id")) {
      rows.push_back(std::get<std::string>(row.at("line")));
    }
    for (const auto& row :
         db.rawQuery("select 'flower ' || title || ' of ' || user_id as line from flowers order by id")) {
      rows.push_back(std::get<std::string>(row.at("line")));
    }
    for (const auto& row : db.rawQuery("select 'session ' || duration_minutes || ' of ' || user_id as line "
                                       "from focus_sessions order by id")) {
      rows.push_back(std::get<std::string>(row.at("line")));
    }
    return rows;
  }

  // How many local rows still belong to the account.
  std::int64_t localAccountRows() {
    std::int64_t count = 0;
    // Table names cannot be bound as parameters, so they are joined into the text from this fixed
    // list, while the id is bound. count(*) yields one row even for an empty table, which makes
    // rows.at(0) valid. After signIn() the sum is 4: two gardens, one flower and one session.
    for (const char* table : {"gardens", "flowers", "focus_sessions"}) {
      const auto rows = account_.database.db().rawQuery(
          std::string("select count(*) as n from ") + table + " where user_id = ?", {accountId_});
      count += std::get<std::int64_t>(rows.at(0).at("n"));
    }
    return count;
  }

  // What the server holds of the account: its user and its rows.
  std::string serverRows() {
    // The four numbers are users, gardens, flowers and sessions, in that order. "1 2 1 1" is the
    // account with everything synced: two gardens, one more than signIn() inserts itself, then one
    // flower and one session. "0 0 0 0" means that nothing of the account is left.
    const std::string id = "'" + accountId_ + "'";
    return LocalBackend::shared().sql(
        "select (select count(*) from auth.users where id::text = " + id +
        ") || ' ' || (select count(*) from public.gardens where user_id = " + id +
        ") || ' ' || (select count(*) from public.flowers where user_id = " + id +
        ") || ' ' || (select count(*) from public.focus_sessions where user_id = " + id + ")");
  }

  // Asks the server directly and not through account_.auth, so the check leaves the session on
  // this device as it was.
  bool canSignInAgain() {
    return LocalBackend::shared()
               .post("/auth/v1/token?grant_type=password",
                     nlohmann::json{{"email", email_}, {"password", kPassword}}.dump())
               .status == 200;
  }

  // Empty when the switch was never stored, which differs from a stored false. Comparing with
  // false therefore also proves that the value was written.
  std::optional<bool> storedSwitch() { return account_.preferences.getBool(preference::kDataSyncEnabled); }

  // Declaration order matters from here down: sync_ and activeFocus_ are built from stores_ and
  // account_, and the window, page, navigator and host come later so that they are destroyed
  // before the services they use.
  testing::ProfileStores stores_;
  testing::AccountFixture account_;
  SyncService sync_{account_.preferences, account_.auth, stores_.analytics, account_.syncParts()};
  ActiveFocusStore activeFocus_{account_.preferences, account_.gardens, account_.clock, account_.log.logger};
  std::string email_;
  std::string accountId_;
  std::vector<std::string> lines_;
  Gtk::Window window_;
  std::unique_ptr<ProfilePage> page_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<OverlayHost> host_;
  // Last, so the interface is English again before the rest is taken down.
  ScopedLanguage language_{AppLanguage::english};
};

TEST_F(AccountDeletionTest, SignedInTheAccountRowsOfferEditingAndDeletionAfterSync) {
  signIn(false);
  ProfilePage& page = openPage(realSteps());
  ASSERT_NE(page.syncRow(), nullptr);
  ASSERT_NE(page.deleteAccountRow(), nullptr);
  auto top = [&](Gtk::Widget& row) {
    int x = 0;
    int y = 0;
    // Maps the row's top left corner into the page, so rows in different sections can be compared;
    // a larger y is further down.
    row.translate_coordinates(page, 0, 0, x, y);
    return y;
  };
  EXPECT_LT(top(page.editProfileRow()), top(page.notificationRow()));
  EXPECT_LT(top(page.notificationRow()), top(*page.syncRow()));
  EXPECT_LT(top(*page.syncRow()), top(*page.deleteAccountRow()));
  EXPECT_LT(top(*page.deleteAccountRow()), top(page.autoBreakRow())) << "the last row of the Account section";
  EXPECT_EQ(page.deleteAccountRow()->title(), "Delete Account");
  auto* title = findDescendant<Gtk::Label>(*page.deleteAccountRow(),
                                           [](Gtk::Label& l) { return l.get_text() == "Delete Account"; });
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->get_style_context()->has_class("profile-muted"));
  // The language changes while the page is open, so the new titles show that existing rows are
  // retitled without reopening the page.
  ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_EQ(page.deleteAccountRow()->title(), "删除账号");
  EXPECT_EQ(page.editProfileRow().title(), "编辑资料");
}

TEST_F(AccountDeletionTest, ANameSavedInTheEditorShowsOnTheProfilePage) {
  signIn(false);
  ProfilePage& page = openPage(realSteps());
  EXPECT_EQ(page.profileTitle().get_text(), "Worker Bee");
  page.editProfileRow().clicked();
  ASSERT_TRUE(runUntil([&] { return navigator_->depth() == 1 && !navigator_->transitioning(); }));
  auto* editor = dynamic_cast<EditProfilePage*>(&navigator_->topPage());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->nameField().text(), "Worker Bee");
  // The spaces around the name are there to be trimmed: the page must show "Queen Bee" without
  // them.
  editor->nameField().setText("  Queen Bee ");
  testing::activateWindow(window_);
  editor->nameField().focusInput();
  testing::sendKey(editor->nameField().entry(), GDK_KEY_Return);
  // The editor closes by itself once the name is saved, so the return to depth 0, the profile page
  // as root, marks the end of the save.
  ASSERT_TRUE(runUntil([&] { return navigator_->depth() == 0; }, 20000));
  EXPECT_EQ(page.profileTitle().get_text(), "Queen Bee");
  ASSERT_NE(host_->currentSnackbar(), nullptr);
  EXPECT_EQ(host_->currentSnackbar()->text(), "Profile updated");

  // Leaving the editor without saving changes nothing.
  page.editProfileRow().clicked();
  ASSERT_TRUE(runUntil([&] { return navigator_->depth() == 1 && !navigator_->transitioning(); }));
  dynamic_cast<EditProfilePage&>(navigator_->topPage()).nameField().setText("Drone");
  navigator_->pop();
  ASSERT_TRUE(runUntil([&] { return navigator_->depth() == 0; }));
  EXPECT_EQ(page.profileTitle().get_text(), "Queen Bee");
  // Checks the account as well as the label, since an unsaved "Drone" could have reached one
  // without the other.
  EXPECT_EQ(account_.auth.displayName(), "Queen Bee");
}

TEST_F(AccountDeletionTest, CancellingEitherQuestionChangesNothingTheSyncSwitchIncluded) {
  signIn(true);
  ProfilePage& page = openPage(realSteps());
  // Taken once before the cases, which run one after another on the same page and account. Each
  // must leave the page ready for the next, and a change made by any of them shows in the
  // comparison at the end.
  const auto rows = localRows();
  struct Case {
    const char* how;
    std::function<void()> cancel;
  };
  const Case cases[] = {
      {"Cancel on the first question",
       [&] {
         page.deleteAccountRow()->clicked();
         ModalLayer& first = awaitDialog();
         EXPECT_NE(findDescendant<Gtk::Label>(
                       first, [](Gtk::Label& l) { return l.get_text() == "Delete account?"; }),
                   nullptr);
         answer("Cancel");
       }},
      {"Escape on the first question",
       [&] {
         page.deleteAccountRow()->clicked();
         testing::sendKey(awaitDialog(), GDK_KEY_Escape);
       }},
      {"Cancel on the typed confirmation, the word typed",
       [&] {
         DeleteAccountConfirmDialog& dialog = reachConfirmation();
         // With the right word in the field the deletion could go ahead, so this case shows that
         // Cancel still wins.
         dialog.field().set_text("DELETE");
         dialog.cancelButton().clicked();
       }},
      {"Escape on the typed confirmation",
       [&] { testing::sendKey(reachConfirmation().field(), GDK_KEY_Escape); }},
      {"a wrong word, Enter, then Cancel",
       [&] {
         DeleteAccountConfirmDialog& dialog = reachConfirmation();
         // The word is compared with its case: "delete" is not "DELETE", so Enter must leave the
         // dialog open. The pump gives a wrongly accepted word time to close it before the check.
         dialog.field().set_text("delete");
         dialog.field().activate();
         testing::pump();
         EXPECT_NE(openDialog(), nullptr);
         dialog.cancelButton().clicked();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.cancel();
    EXPECT_TRUE(noDialog());
    // The switch lives in three places, the sync service, the stored preference and the control on
    // the page, and all three must still say on.
    EXPECT_TRUE(sync_.enabled().value());
    EXPECT_EQ(storedSwitch(), true);
    EXPECT_TRUE(page.syncRow()->control().get_active());
    EXPECT_TRUE(account_.auth.isSignedIn());
    EXPECT_EQ(host_->currentSnackbar(), nullptr);
  }
  EXPECT_EQ(localRows(), rows);
  EXPECT_TRUE(activeFocus_.load().has_value());
  EXPECT_EQ(serverRows(), "1 2 1 1");
  EXPECT_TRUE(lines_.empty());
}

// One case of a table: its own fixture, database and account.
template <typename Case>
class AccountDeletionCaseTest : public AccountDeletionTest, public ::testing::WithParamInterface<Case> {};

// GoogleTest builds the test's name from this text, so the names must be unique within a suite and
// keep to letters, digits and underscores, as in "sync_on".
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case types. Without it a failing case would be printed as raw bytes. The constraint keeps it to
// types that have a name.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Used by two suites: `message` is the whole snackbar text expected when the flow ends under
// `language`.
struct LanguageCase {
  std::string name;
  AppLanguage language;
  const char* message;
};

using DeletionSucceedsTest = AccountDeletionCaseTest<LanguageCase>;

TEST_P(DeletionSucceedsTest, TheAccountIsGoneEverywhereAndTheDeviceIsAGuest) {
  ScopedLanguage scoped(GetParam().language);
  signIn(false);
  // Rows another device uploaded to the account.
  LocalBackend::shared().sql("insert into public.gardens (id, user_id, name) values ('" +
                             devbackend::testing::newId() + "', '" + accountId_ + "', 'Cloud garden')");
  LocalBackend::shared().sql("insert into public.flowers (id, user_id, title) values ('" +
                             devbackend::testing::newId() + "', '" + accountId_ + "', 'Cloud flower')");
  ProfilePage& page = openPage(realSteps());
  // Sync is off, so the rows from signIn() stayed on the device. The server has the user, the one
  // garden and one flower inserted above, and no session, hence "1 1 1 0".
  ASSERT_EQ(serverRows(), "1 1 1 0");

  EXPECT_EQ(deleteAccount(), GetParam().message);
  EXPECT_EQ(serverRows(), "0 0 0 0");
  EXPECT_FALSE(canSignInAgain());
  EXPECT_FALSE(account_.auth.isSignedIn());
  // Being signed out means that the current user is the device again, which is also the owner of
  // the garden expected next.
  EXPECT_EQ(account_.users.userId(), account_.users.deviceId());
  EXPECT_EQ(localRows(), std::vector<std::string>{"garden of " + account_.users.deviceId() + " default 1"})
      << "only a new default garden, the device's";
  EXPECT_EQ(activeFocus_.load(), std::nullopt);
  EXPECT_FALSE(sync_.enabled().value());
  EXPECT_EQ(lines_, std::vector<std::string>{});
  EXPECT_TRUE(runUntil([&] { return page.signInButton() != nullptr; })) << "the page shows a guest";
  EXPECT_EQ(page.deleteAccountRow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DeletionSucceedsTest,
                         ::testing::Values(LanguageCase{"english", AppLanguage::english, "Account deleted"},
                                           LanguageCase{"chinese", AppLanguage::chinese, "账号已删除"}),
                         caseName<LanguageCase>);

using MissingProcedureTest = AccountDeletionCaseTest<LanguageCase>;

TEST_P(MissingProcedureTest, SyncStaysOffAndTheDataStaysHere) {
  ScopedLanguage scoped(GetParam().language);
  signIn(true);
  ProfilePage& page = openPage(realSteps());
  const auto rows = localRows();
  // Makes the next request to this path fail with PostgREST's answer for a function that does not
  // exist. The path is given because sync is on and its own requests must not use up the failure.
  LocalBackend::shared().post(
      "/__test/fail-next",
      nlohmann::json{{"status", 404},
                     {"path", "/rest/v1/rpc/delete_account"},
                     {"body",
                      {{"code", "PGRST202"},
                       {"details", "Searched for the function public.delete_account without parameters"},
                       {"hint", nullptr},
                       {"message",
                        "Could not find the function public.delete_account without parameters in the "
                        "schema cache"}}}}
          .dump());

  EXPECT_EQ(deleteAccount(), GetParam().message);
  EXPECT_FALSE(sync_.enabled().value());
  // The switch was on before, so a stored false shows that sync was stopped ahead of the request
  // and not put back after it. This differs from a failed stop, where the switch is restored.
  EXPECT_EQ(storedSwitch(), false);
  EXPECT_FALSE(page.syncRow()->control().get_active());
  EXPECT_EQ(sync_.state().value(), SyncState::off);
  EXPECT_EQ(localRows(), rows);
  EXPECT_TRUE(activeFocus_.load().has_value());
  EXPECT_TRUE(account_.auth.isSignedIn());
  EXPECT_EQ(serverRows(), "1 2 1 1");
  ASSERT_EQ(lines_.size(), 1u);
  // rfind with position 0 tests for a prefix only; the rest of the line is the error's own text
  // and is left open.
  EXPECT_EQ(lines_[0].rfind("Delete account failed: ", 0), 0u) << lines_[0];
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, MissingProcedureTest,
    ::testing::Values(
        LanguageCase{
            "english", AppLanguage::english,
            "Account deletion isn't set up on the server yet (the delete_account function is missing). "
            "Account deletion could not be confirmed. Sync is staying off to protect your data; please "
            "check again later."},
        LanguageCase{"chinese", AppLanguage::chinese,
                     "服务端还没部署删除账号接口（缺少 delete_account 函数）。 "
                     "无法确认账号是否已删除。为保护数据，同步保持关闭，请稍后检查。"}),
    caseName<LanguageCase>);

// `syncOn` is the switch before the deletion, `switchAfter` the one expected once it has failed,
// and `lines` the debug lines in order. With sync on and a failing restore, the switch goes from
// on to off and stays there, and two lines are printed.
struct StopCase {
  std::string name;
  bool syncOn;
  bool restoreFails;
  bool switchAfter;
  std::vector<std::string> lines;
};

using FailedStopTest = AccountDeletionCaseTest<StopCase>;

TEST_P(FailedStopTest, TheSwitchIsPutBackAndNothingIsDeleted) {
  const StopCase& c = GetParam();
  signIn(c.syncOn);
  const auto rows = localRows();
  AccountDeletionSteps steps = realSteps();
  // The switch was stored off, then the stop failed.
  steps.stopSync = [stop = steps.stopSync] {
    stop();
    throw std::runtime_error("the preferences file is read-only");
  };
  // In the "sync_off" case this would throw too, yet only the stop's line is expected, which shows
  // that no restore is tried when the switch was off to begin with.
  if (c.restoreFails) steps.setSyncEnabled = [](bool) { throw std::runtime_error("still read-only"); };
  openPage(std::move(steps));

  EXPECT_EQ(deleteAccount(), "Couldn't delete the account. Please try again.");
  EXPECT_EQ(sync_.enabled().value(), c.switchAfter);
  // An account that never turned sync on may have nothing stored, and that counts as off here.
  EXPECT_EQ(storedSwitch().value_or(false), c.switchAfter);
  EXPECT_EQ(lines_, c.lines);
  EXPECT_TRUE(canSignInAgain()) << "the account was not deleted";
  EXPECT_TRUE(account_.auth.isSignedIn());
  EXPECT_EQ(localRows(), rows);
  EXPECT_TRUE(activeFocus_.load().has_value());
}

const char* const kStopFailed = "Stop sync before account deletion failed: the preferences file is read-only";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStopTest,
    ::testing::Values(StopCase{"sync_on", true, false, true, {kStopFailed}},
                      StopCase{"sync_on_and_restoring_fails",
                               true,
                               true,
                               false,
                               {kStopFailed,
                                "Restore sync after stopping it for deletion failed: still read-only"}},
                      // Nothing to put back: the switch was off.
                      StopCase{"sync_off", false, true, false, {kStopFailed}}),
    caseName<StopCase>);

// `breakStep` replaces one step with a failing one. The three flags say which of the effects are
// still expected, and in each case only the flag of the broken step is false.
struct CleanUpCase {
  std::string name;
  AppLanguage language;
  std::function<void(AccountDeletionSteps&)> breakStep;
  const char* line;
  bool localRowsCleared;
  bool activeFocusCleared;
  bool signedOut;
  const char* message;
};

using FailedCleanUpTest = AccountDeletionCaseTest<CleanUpCase>;

TEST_P(FailedCleanUpTest, TheOtherStepsStillRunAndTheMessageSaysSo) {
  const CleanUpCase& c = GetParam();
  ScopedLanguage scoped(c.language);
  signIn(false);
  ASSERT_EQ(localAccountRows(), 4);
  AccountDeletionSteps steps = realSteps();
  c.breakStep(steps);
  openPage(std::move(steps));

  EXPECT_EQ(deleteAccount(), c.message);
  EXPECT_EQ(lines_, std::vector<std::string>{c.line});
  EXPECT_EQ(serverRows(), "0 0 0 0") << "the cloud deletion stands";
  // Counts by the account's id, because a cleared device may hold a new default garden of its own,
  // which must not be taken for a leftover.
  EXPECT_EQ(localAccountRows(), c.localRowsCleared ? 0 : 4);
  EXPECT_EQ(!activeFocus_.load().has_value(), c.activeFocusCleared);
  EXPECT_EQ(account_.users.userId() == account_.users.deviceId(), c.signedOut);
}

// Keeps only the pointer, so `why` must outlive the returned function; the string literals passed
// below do.
std::function<void()> failing(const char* why) {
  return [why] { throw std::runtime_error(why); };
}

// The cases are built before any fixture exists, so their lambdas capture nothing from a test and
// work only on the steps passed to them.
INSTANTIATE_TEST_SUITE_P(
    EachStep, FailedCleanUpTest,
    ::testing::Values(
        CleanUpCase{"clearing_the_database", AppLanguage::english,
                    [](AccountDeletionSteps& steps) { steps.clearLocalData = failing("database is locked"); },
                    "Clear local data after account deletion failed: database is locked", false, true, true,
                    kIncomplete},
        CleanUpCase{"clearing_the_saved_interval", AppLanguage::english,
                    [](AccountDeletionSteps& steps) { steps.clearActiveFocus = failing("disk full"); },
                    "Clear active focus after account deletion failed: disk full", true, false, true,
                    kIncomplete},
        CleanUpCase{"signing_out", AppLanguage::chinese,
                    [](AccountDeletionSteps& steps) {
                      // This step reports through its callback, so the failure is handed to `done`
                      // as an outcome, where the other two cases throw.
                      steps.signOut = [](AuthService::Done<void> done) {
                        done(backend::Outcome<void>::failure(
                            std::make_exception_ptr(std::runtime_error("keyring locked"))));
                      };
                    },
                    "Sign out after account deletion failed: keyring locked", true, true, false,
                    "账号已从云端删除，但本机清理未完成。请检查本机数据。"}),
    caseName<CleanUpCase>);

TEST_F(AccountDeletionTest, APageClosedDuringTheDeletionStillFinishesItWithoutAMessage) {
  signIn(false);
  openPage(realSteps());
  DeleteAccountConfirmDialog& dialog = reachConfirmation();
  dialog.field().set_text("DELETE");
  dialog.deleteButton().clicked();
  // Runs straight after the click, without a turn of the main loop in between, so the deletion is
  // still under way. The host goes first and the page last, as each refers to the next; `dialog`
  // must not be used from here on.
  host_.reset();
  navigator_.reset();
  page_.reset();
  // With no page left there is no snackbar to wait for, so the sign-out marks the progress of the
  // flow. The pump after it lets remaining work finish before the results are read.
  ASSERT_TRUE(runUntil([&] { return !account_.auth.isSignedIn(); }, 20000));
  testing::pump(300);
  EXPECT_EQ(serverRows(), "0 0 0 0");
  EXPECT_EQ(account_.users.userId(), account_.users.deviceId());
  EXPECT_EQ(activeFocus_.load(), std::nullopt);
  // A failed step would have left a debug line, so an empty list shows that the steps also
  // succeeded without the page.
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace melliwax
