// The first-harvest prompt on real widgets, over a temporary database and preferences: when the
// focus engine's hook shows it, what each answer does, and that it never comes twice.
#include "pages/first_harvest_prompt.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "focus_fixture.h"
#include "scoped_language.h"
#include "services/first_harvest_prompt_hook.h"
#include "services/user_store.h"
#include "ui_events.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using testing::findDescendant;
using testing::runUntil;

// Signed in exactly when `userId` is set.
class SwitchableSession final : public AccountSession {
 public:
  // Reads the member at each call, so a test signs in or out by assigning `userId`.
  std::optional<std::string> currentUserId() override { return userId; }
  std::optional<std::string> userId;
};

class FirstHarvestPromptTest : public ::testing::Test {
 protected:
  FirstHarvestPromptTest() {
    users.load();
    testing::showInWindow(window, host, 560, 760);
    // The dialog belongs to the page on top, so there is one above the root, as when the timer is
    // in use.
    navigator.push(std::make_unique<Gtk::Label>("focus page"));
    runUntil([this] { return !navigator.transitioning(); });
    // From here on maybeShowFirstHarvestPrompt() without arguments reaches this navigator.
    installFirstHarvestPrompt(navigator, {users, focus.preferences, focus.garden.stats, focus.analytics,
                                          [this](Gtk::Widget& context, std::function<void()> done) {
                                            loginContexts.push_back(&context);
                                            finishLogin = std::move(done);
                                          }});
    // Drops what the setup itself logged, so the tests compare only their own events.
    focus.takeEvents();
  }
  // The installed presenter refers to this fixture's navigator, which is about to be destroyed.
  ~FirstHarvestPromptTest() override { setFirstHarvestPromptPresenter({}); }

  // Each harvest is a 25-minute session without flower or garden that ends now. The clock is not
  // moved, so several of them share the same times; only their number matters here.
  void completeSessions(int count) {
    for (int i = 0; i < count; ++i) {
      const auto now = focus.clock.now();
      focus.repository.recordSession(now, 25, std::nullopt, std::nullopt, now - std::chrono::minutes(25));
    }
  }
  void signIn() {
    session.userId = "account-1";
    users.syncWithAuth();
  }
  ModalLayer* dialog() { return OverlayHost::of(navigator.topPage()).topModal(); }
  // Gives null both without a dialog and without a button of that label in the current language,
  // so callers assert on it before clicking.
  Gtk::Button* button(const std::string& label) {
    return dialog() ? findDescendant<Gtk::Button>(*dialog(),
                                                  [&](Gtk::Button& b) { return b.get_label() == label; })
                    : nullptr;
  }
  // A flag that was never written counts as not shown.
  bool flagSet() { return focus.preferences.getBool(preference::kFirstHarvestPromptShown).value_or(false); }
  // The engine's hook, as it runs when an interval ends without an automatic break.
  void intervalEnded() {
    maybeShowFirstHarvestPrompt();
    testing::pump(300);
  }

  testing::FocusFixture focus;
  SwitchableSession session;
  UserStore users{focus.preferences, session};
  Gtk::Window window;
  Gtk::Label root{"timer"};
  Navigator navigator{root};
  OverlayHost host{navigator};
  std::vector<Gtk::Widget*> loginContexts;
  std::function<void()> finishLogin;
};

TEST_F(FirstHarvestPromptTest, DueOnlyForASignedOutUserWithExactlyOneHarvest) {
  struct Case {
    const char* name;
    int sessions;
    bool signedIn;
    bool shownBefore;
    bool shown;
  };
  const Case cases[] = {
      {"first harvest", 1, false, false, true}, {"no harvest yet", 0, false, false, false},
      {"older hive", 2, false, false, false},   {"signed in", 1, true, false, false},
      {"shown before", 1, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Database, preferences and user are new for each case, so harvests and flags do not add up
    // from one case to the next. Only the navigator is shared.
    testing::FocusFixture fresh;
    SwitchableSession freshSession;
    if (c.signedIn) freshSession.userId = "account-1";
    UserStore freshUsers(fresh.preferences, freshSession);
    freshUsers.load();
    if (c.shownBefore) fresh.preferences.setBool(preference::kFirstHarvestPromptShown, true);
    for (int i = 0; i < c.sessions; ++i) {
      const auto now = fresh.clock.now();
      fresh.repository.recordSession(now, 25, std::nullopt, std::nullopt, now - std::chrono::minutes(25));
    }
    fresh.takeEvents();
    bool done = false;
    // The overload with explicit services bypasses the installed presenter. The login callback is
    // left empty because no case presses the sign-in button.
    maybeShowFirstHarvestPrompt(navigator.topPage(),
                                {freshUsers, fresh.preferences, fresh.garden.stats, fresh.analytics, {}},
                                [&done] { done = true; });
    testing::pump(300);
    EXPECT_EQ(dialog() != nullptr, c.shown);
    // When nothing is shown the caller is told to go on at once; while the prompt is open, `done`
    // has to wait.
    EXPECT_EQ(done, !c.shown);
    // The flag is set only when the prompt is due, before it shows.
    EXPECT_EQ(fresh.preferences.getBool(preference::kFirstHarvestPromptShown).value_or(false),
              c.shown || c.shownBefore);
    EXPECT_EQ(fresh.takeEventNames(),
              c.shown ? std::vector<std::string>{"first_harvest_prompt_shown"} : std::vector<std::string>{});
    // Closed and pumped inside the loop, while `done`, which the callback holds by reference,
    // still exists.
    if (dialog()) dialog()->dismiss();
    testing::pump(300);
  }
}

TEST_F(FirstHarvestPromptTest, SignInAnswerOpensTheSignInScreensOverTheFocusPage) {
  completeSessions(1);
  intervalEnded();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(flagSet());
  ASSERT_NE(button("Not now"), nullptr);
  ASSERT_NE(button("Sign in to keep it"), nullptr);
  button("Sign in to keep it")->clicked();
  testing::pump(300);
  ASSERT_EQ(loginContexts.size(), 1u);
  // Compares addresses: login must get the page on top as its context, not the root.
  EXPECT_EQ(loginContexts[0], &navigator.topPage());
  EXPECT_EQ(focus.takeEventNames(), (std::vector<std::string>{"first_harvest_prompt_shown", "login_view"}));
}

TEST_F(FirstHarvestPromptTest, RefusingOrDismissingNeverOpensSignInAndTheQuestionNeverReturns) {
  for (bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "Not now");
    // The second round needs the prompt to be due again, so the flag goes, but the harvest of the
    // first round stays: adding another would make two, and the prompt is due only at exactly one.
    focus.preferences.remove(preference::kFirstHarvestPromptShown);
    if (focus.garden.count("focus_sessions") == 0) completeSessions(1);
    intervalEnded();
    ASSERT_NE(dialog(), nullptr);
    if (byEscape) {
      testing::sendKey(*dialog(), GDK_KEY_Escape);
    } else {
      button("Not now")->clicked();
    }
    testing::pump(300);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(loginContexts.empty());
    // The count is still one here, so it is the flag alone that keeps the dialog away.
    intervalEnded();
    EXPECT_EQ(dialog(), nullptr) << "never a second time";
  }
}

TEST_F(FirstHarvestPromptTest, ChineseTexts) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  completeSessions(1);
  intervalEnded();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_NE(
      findDescendant<Gtk::Label>(*dialog(), [](Gtk::Label& l) { return l.get_text() == "第一滴蜂蜜到手"; }),
      nullptr);
  EXPECT_NE(button("稍后再说"), nullptr);
  EXPECT_NE(button("登录保存蜂蜜墙"), nullptr);
}

TEST_F(FirstHarvestPromptTest, NothingShowsBeforeTheScreensInstallThePrompt) {
  // Undoes the installation made by the constructor, which leaves the hook with nothing to call.
  setFirstHarvestPromptPresenter({});
  completeSessions(1);
  intervalEnded();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(flagSet()) << "the prompt stays due for when it can show";
}

}  // namespace
}  // namespace melliwax
