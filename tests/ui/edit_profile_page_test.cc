// The profile editor against the local backend: the name is trimmed and refused when blank
// without a request, saved names reach the account, a second save waits for the first, and
// server refusals show in the banner.
#include "pages/edit_profile_page.h"

#include <gdk/gdkkeysyms.h>

#include "auth_page_fixture.h"
#include "scoped_language.h"

namespace melliwax {
namespace {

using testing::accessibleName;
using testing::localBackend;

class EditProfilePageTest : public testing::AuthPageTest {
 protected:
  // Signs in to a new account named `name` (unnamed when empty).
  void signIn(const std::string& name = "") {
    // The account comes from the shared fixture already confirmed, so the sign-in needs no mailed
    // code. Each step waits for its request, so the session is ready when this returns.
    const std::string email = account.confirmedAccount();
    ASSERT_TRUE(account.await<void>([&](auto done) { auth.signIn(email, "correct horse 7", done); }).ok());
    if (!name.empty()) {
      ASSERT_TRUE(account.await<void>([&](auto done) { auth.updateDisplayName(name, done); }).ok());
    }
  }

  // Builds a new page on each call, which takes the name the account has at that moment. The
  // navigator owns it until it is popped.
  EditProfilePage& open() { return push(std::make_unique<EditProfilePage>(auth)); }

  // Requests to the account's user record are refused with `body` until the faults are reset
  // (a rate limit outlasts the client's own retries).
  static void refuseUserUpdates(int status, const std::string& body) {
    // The path limits the refusals to the user record, so other requests still get through.
    // Refusals not used up stay queued until a reset.
    localBackend().post(
        "/__test/fail-next",
        nlohmann::json{{"count", 5}, {"status", status}, {"body", body}, {"path", "/auth/v1/user"}}.dump());
  }
};

// The window is activated before the page is pushed, because an entry in an inactive window does
// not report the focus.
TEST_F(EditProfilePageTest, TheNameFieldHasTheKeyboardWhenThePageComesIn) {
  signIn("Worker Bee");
  testing::activateWindow(window);
  EXPECT_TRUE(open().nameField().entry().has_focus());
}

TEST_F(EditProfilePageTest, ShowsItsTextsAndTheCurrentNameInBothLanguages) {
  signIn("Worker Bee");
  struct Case {
    AppLanguage language;
    const char* title;
    const char* subtitle;
    const char* label;
    const char* save;
  };
  const Case cases[] = {
      {AppLanguage::english, "Edit Profile", "Update the name shown in your hive", "Display Name", "Save"},
      {AppLanguage::chinese, "编辑资料", "修改在蜂巢中展示的名称", "显示名称", "保存"},
  };
  for (const Case& c : cases) {
    // The page is built after the language is set, and popped at the end of the round so that the
    // next one starts from the root again.
    testing::ScopedLanguage scoped(c.language);
    EditProfilePage& page = open();
    for (const char* text : {c.title, c.subtitle}) {
      EXPECT_NE(
          testing::findDescendant<Gtk::Label>(page, [&](Gtk::Label& l) { return l.get_text() == text; }),
          nullptr)
          << text;
    }
    EXPECT_EQ(page.nameField().label(), c.label);
    EXPECT_EQ(page.submitButton().labelText(), c.save);
    EXPECT_EQ(page.nameField().text(), "Worker Bee");
    EXPECT_EQ(page.nameField().inputAction(), AuthTextField::InputAction::done);
    navigator.pop();
    settle();
  }
}

// Blank means nothing left after trimming, and that includes the full-width space U+3000 as well
// as ordinary spaces and tabs.
TEST_F(EditProfilePageTest, ABlankNameIsRefusedWithoutARequestAndANameIsSavedTrimmed) {
  signIn("Old Name");
  // An error marks input that must be refused on the page; nullopt marks input that must be saved.
  struct Case {
    const char* typed;
    std::optional<std::string> error;
    std::string stored;  // the account's name afterwards
  };
  // The order matters: the two refused names come first and must leave "Old Name" in place, and
  // the last one replaces it.
  const Case cases[] = {
      {"", "Please enter a display name", "Old Name"},
      {" \t\u3000 ", "Please enter a display name", "Old Name"},
      {"  Queen Bee \t", std::nullopt, "Queen Bee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    // onlyResult() expects exactly one entry, so the result of the round before has to go.
    results.clear();
    EditProfilePage& page = open();
    page.nameField().setText(c.typed);
    press(page.nameField());  // Enter in the field saves
    if (c.error) {
      // Read straight after the key press, without waiting: a request under way would make the
      // page busy.
      EXPECT_FALSE(page.busy()) << "nothing was sent";
      EXPECT_EQ(page.nameField().error(), c.error);
      EXPECT_EQ(page.banner().message(), std::nullopt);
      // The refused page is still open and has to be left by hand. That yields an empty result,
      // which onlyResult() turns into nullopt.
      navigator.pop();
      settle();
      EXPECT_EQ(onlyResult(), std::nullopt);
    } else {
      // A successful save closes the page by itself, so the wait is for the result and not for the
      // page to become idle: the page may be gone by then.
      ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
      settle();
      EXPECT_EQ(onlyResult(), true);
      EXPECT_EQ(snackbarText(), "Profile updated");
    }
    EXPECT_EQ(auth.displayName(), c.stored);
  }
  // The server keeps the trimmed name.
  const auto user = localBackend().sql(
      "select raw_user_meta_data->>'display_name' from auth.users where id = '" + users.userId() + "'");
  EXPECT_EQ(user, "Queen Bee");

  // The refusal is checked again in Chinese, this time through the button instead of Enter.
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  EditProfilePage& page = open();
  page.nameField().setText(" ");
  page.submitButton().clicked();
  EXPECT_EQ(page.nameField().error(), "请输入显示名称");
}

// The page is locked while the first request runs, so the name that was sent first must win on the
// client and on the server.
TEST_F(EditProfilePageTest, WhileSavingASecondSaveIsIgnored) {
  signIn("Old Name");
  EditProfilePage& page = open();
  page.nameField().setText("First");
  page.submitButton().clicked();
  ASSERT_TRUE(page.busy());
  EXPECT_FALSE(page.nameField().entry().is_sensitive());
  // Setting the text from code works although the entry is disabled, so a second save, if it were
  // accepted, would send a different name. Both the button and the entry's activation are tried.
  page.nameField().setText("Second");
  page.submitButton().clicked();
  page.nameField().entry().activate();
  ASSERT_TRUE(testing::runUntil([this] { return !results.empty(); }, 20000));
  // Runs on after the first result, so that a second request would have time to finish and show up
  // as another result or another name.
  testing::pump(500);
  EXPECT_EQ(onlyResult(), true);
  EXPECT_EQ(auth.displayName(), "First");
  EXPECT_EQ(localBackend().sql("select raw_user_meta_data->>'display_name' from auth.users where id = '" +
                               users.userId() + "'"),
            "First");
}

// The three kinds of refusal differ in their text: a rate limit has a translated message, a
// validation error shows the server's own msg unchanged in both languages, and a reply that is not
// JSON falls back to a general message.
TEST_F(EditProfilePageTest, AServerRefusalStaysOnThePageInTheBannerInBothLanguages) {
  signIn("Old Name");
  const struct {
    AppLanguage language;
    int status;
    const char* body;
    const char* banner;
  } cases[] = {
      {AppLanguage::english, 429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Slow down"})",
       "Too many attempts. Please try again later."},
      {AppLanguage::chinese, 429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Slow down"})",
       "尝试过于频繁，请稍后再试"},
      {AppLanguage::english, 422, R"({"code":422,"error_code":"validation_failed","msg":"Name is too long"})",
       "Name is too long"},
      {AppLanguage::chinese, 422, R"({"code":422,"error_code":"validation_failed","msg":"Name is too long"})",
       "Name is too long"},
      {AppLanguage::english, 502, "<html>Bad Gateway</html>", "Sign-in failed. Please try again."},
      {AppLanguage::chinese, 502, "<html>Bad Gateway</html>", "操作失败，请稍后重试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    testing::ScopedLanguage scoped(c.language);
    results.clear();
    EditProfilePage& page = open();
    page.nameField().setText("New Name");
    // Queued after the page is open and just before the save, so the save is what meets the
    // refusals.
    refuseUserUpdates(c.status, c.body);
    page.submitButton().clicked();
    ASSERT_TRUE(awaitIdle(page));
    EXPECT_EQ(page.banner().message(), c.banner);
    EXPECT_TRUE(results.empty()) << "the page stays open";
    // The field is usable again after the refusal, so the user can correct the name and retry.
    EXPECT_TRUE(page.nameField().entry().is_sensitive());
    EXPECT_EQ(auth.displayName(), "Old Name");
    // Drops the refusals this round did not use, which would otherwise hit the next case.
    localBackend().post("/__test/reset", "{}");
    navigator.pop();
    settle();
  }
}

}  // namespace
}  // namespace melliwax
