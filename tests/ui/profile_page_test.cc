// The profile page on real widgets over a temporary encrypted database, with a temporary home
// folder for the autostart entry and a recording analytics sink.
#include "pages/profile_page.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "account_fixture.h"
#include "fake_clock.h"
#include "pages/about_page.h"
#include "pages/feedback_page.h"
#include "pages/garden_icon_circle.h"
#include "pages/profile_choice_dialogs.h"
#include "pages/profile_sync_status_indicator.h"
#include "pages/profile_theme_mode_indicator.h"
#include "profile_stores.h"
#include "recording_uploader.h"
#include "scoped_language.h"
#include "services/active_focus_store.h"
#include "temp_database.h"
#include "temp_dir.h"
#include "ui_events.h"
#include "widgets/choice_chips.h"
#include "widgets/modal_layer.h"
#include "widgets/navigator.h"
#include "widgets/overlay_host.h"

namespace melliwax {
namespace {

using namespace std::chrono_literals;
using testing::accessibleName;
using testing::findDescendant;
using testing::runUntil;
using testing::ScopedLanguage;

// Points HOME at a folder of the test for as long as it lives.
class ScopedHome {
 public:
  // Copies the old value into a string at once, because the pointer from getenv may stop being
  // valid when setenv changes the variable.
  explicit ScopedHome(const std::filesystem::path& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home.c_str(), 1);
  }
  // Puts back the old value, or removes the variable if there was none; an empty HOME would not be
  // the same as a missing one.
  ~ScopedHome() { old_ ? setenv("HOME", old_->c_str(), 1) : unsetenv("HOME"); }

 private:
  // Empty when HOME was not set at all.
  std::optional<std::string> old_;
};

// Names the choice dialogs for open(), so tests can loop over them.
enum class Dialog { theme, language, goal };

// Holds the stores, account and services a profile page needs and builds the page on demand. A
// test prepares stores or signs in first, then calls openPage(), acts through the rows, and reads
// the outcome from the stores, the dialogs or the recorded events. Calling openPage() again gives
// a new page over the same stores, which is how tests check what survives.
class ProfilePageTest : public ::testing::Test {
 protected:
  // Analytics must be running before a page can record anything.
  ProfilePageTest() { stores_.analytics.init(); }

  // With a navigator, for the rows that open pages of their own.
  ProfilePage& openPage(int width = 520, int height = 900, bool withNavigator = false) {
    // Taken down from the outside in: the host refers to the navigator or page, and the navigator
    // to the page. The page also has to go before the focus store it was given is replaced below.
    host_.reset();
    navigator_.reset();
    page_.reset();
    activeFocus_ = std::make_unique<ActiveFocusStore>(account_->preferences, account_->gardens, stores_.clock,
                                                      account_->log.logger);
    // Before sign-in the page follows `userId_`, which a test can change directly; afterwards it
    // follows the account's own user. Opening the sign-in screens is reduced to a counter.
    page_ = std::make_unique<ProfilePage>(stores_.services(
        signedIn_ ? account_->users.userIdChanges() : userId_, account_->users, account_->auth, *sync_,
        AccountDeletionSteps::of(*sync_, account_->auth, *activeFocus_),
        [this](Gtk::Widget&) { ++signInOpened_; }));
    // Rows that open pages need a navigator between page and host; without one the host wraps the
    // page directly.
    if (withNavigator) {
      navigator_ = std::make_unique<Navigator>(*page_);
      host_ = std::make_unique<OverlayHost>(*navigator_, stores_.clock);
    } else {
      host_ = std::make_unique<OverlayHost>(*page_, stores_.clock);
    }
    testing::showInWindow(window_, *host_, width, height);
    return *page_;
  }

  // Opens a dialog through its row, as a user would, and returns it once it is fully open. The
  // helpers throw on failure because gtest's fatal assertions work only in functions that return
  // void.
  ModalLayer& open(Dialog dialog) {
    switch (dialog) {
      case Dialog::theme:
        page_->themeRow().clicked();
        break;
      case Dialog::language:
        page_->languageRow().clicked();
        break;
      case Dialog::goal:
        page_->dailyGoalRow().clicked();
        break;
    }
    ModalLayer* layer = host_->topModal();
    if (layer == nullptr) throw std::runtime_error("no dialog opened");
    // Keys and clicks sent during the opening animation could miss, so the layer must be mapped
    // and its progress complete.
    if (!runUntil([&] { return layer->get_mapped() && layer->progress() >= 1.0; })) {
      throw std::runtime_error("the dialog did not finish opening");
    }
    return *layer;
  }

  // Finds a choice by its accessible name, so the names read out by assistive technology are
  // tested along the way.
  Gtk::RadioButton& radio(ModalLayer& dialog, const std::string& name) {
    auto* found = findDescendant<Gtk::RadioButton>(
        dialog, [&](Gtk::RadioButton& r) { return accessibleName(r) == name; });
    if (found == nullptr) throw std::runtime_error("no choice " + name);
    return *found;
  }

  // Returns a list rather than one name, so that no choice, or two at once, would fail the
  // comparison as well.
  std::vector<std::string> checkedChoices(ModalLayer& dialog) {
    std::vector<std::string> checked;
    findDescendant<Gtk::RadioButton>(dialog, [&](Gtk::RadioButton& r) {
      if (r.get_active()) checked.push_back(accessibleName(r));
      // Returning false refuses the match and keeps the search going, which turns it into a walk
      // over all radio buttons.
      return false;
    });
    return checked;
  }

  // Waits for the last modal to leave the host; false means the wait ran out.
  bool closed() {
    return runUntil([&] { return host_->modalCount() == 0; });
  }

  // Loads the settings afresh rather than asking the page or a store, so it sees what was really
  // saved. A missing key reads "<absent>" and cannot be confused with an empty value.
  std::string stored(const std::string& key) {
    const auto values = stores_.settings.load();
    const auto found = values.find(key);
    return found == values.end() ? "<absent>" : found->second;
  }

  std::vector<nlohmann::json> sentEvents() {
    // Events may still be queued, so they are flushed before the uploader's rows are read. Without
    // an uploader nothing can have been sent.
    stores_.analytics.flush();
    return stores_.uploader ? stores_.uploader->rows() : std::vector<nlohmann::json>{};
  }

  // Signs in to a new confirmed account on the test's local backend, named `displayName` when it
  // is not empty; the page then follows that account's user.
  std::string signIn(const std::string& displayName = "") {
    // These objects were built on the old account and must be gone before it is replaced. Call
    // openPage() afterwards, since no page is left.
    host_.reset();
    page_.reset();
    sync_.reset();
    activeFocus_.reset();
    account_ = std::make_unique<testing::AccountFixture>(true);
    sync_ = std::make_unique<SyncService>(account_->preferences, account_->auth, stores_.analytics,
                                          account_->syncParts());
    sync_->init();
    const std::string email = account_->confirmedAccount();
    // The account calls finish through a callback; await runs until `done` is called and gives
    // back its result.
    if (!account_->await<void>([&](auto done) { account_->auth.signIn(email, "correct horse 7", done); })
             .ok()) {
      throw std::runtime_error("the sign-in failed");
    }
    // A name of blanks is not empty and is still stored, which the card test needs for its
    // fallback case.
    if (!displayName.empty() &&
        !account_->await<void>([&](auto done) { account_->auth.updateDisplayName(displayName, done); })
             .ok()) {
      throw std::runtime_error("the name was not stored");
    }
    // Set last, so openPage() follows the account only after the sign-in has really worked.
    signedIn_ = true;
    return email;
  }

  // Presses the button named `name` in the open dialog and waits until the dialog has gone.
  void answer(const std::string& name) {
    ModalLayer* layer = host_->topModal();
    if (layer == nullptr) throw std::runtime_error("no dialog is open");
    auto* button =
        findDescendant<Gtk::Button>(*layer, [&](Gtk::Button& b) { return accessibleName(b) == name; });
    if (button == nullptr) throw std::runtime_error("the dialog has no " + name);
    button->clicked();
    // Waiting here lets the caller check the effect of the answer on its next line.
    if (!closed()) throw std::runtime_error("the dialog stayed open");
  }

  // Lies under the temporary home, so the user's own autostart folder is not touched.
  std::filesystem::path autostartEntry() const { return home_.path() / ".config/autostart/melliwax.desktop"; }

  testing::TempDir home_;
  // Needs `home_` above it for the path. On the way down HOME is restored first and the folder
  // goes afterwards.
  ScopedHome scopedHome_{home_.path()};
  testing::ProfileStores stores_;
  // The user of the signed-out page; setting it makes the page believe that the user has changed.
  Observable<std::string> userId_{"device-1"};
  // Signed out, and without a backend, until a test signs in.
  std::unique_ptr<testing::AccountFixture> account_ = std::make_unique<testing::AccountFixture>(false);
  // Built from `account_` and the analytics, so it has to be declared after both.
  std::unique_ptr<SyncService> sync_ = std::make_unique<SyncService>(
      account_->preferences, account_->auth, stores_.analytics, account_->syncParts());
  std::unique_ptr<ActiveFocusStore> activeFocus_;
  bool signedIn_ = false;
  int signInOpened_ = 0;
  Gtk::Window window_;
  // From here on the members are destroyed in the order openPage() needs: host, navigator, page,
  // then the window and the services below them.
  std::unique_ptr<ProfilePage> page_;
  std::unique_ptr<Navigator> navigator_;
  std::unique_ptr<OverlayHost> host_;
  // Last, so the interface is English again before the rest is taken down.
  ScopedLanguage language_{AppLanguage::english};
};

// Every visible label text at or below `widget`.
std::vector<std::string> shownTexts(Gtk::Widget& widget) {
  std::vector<std::string> texts;
  findDescendant<Gtk::Label>(widget, [&](Gtk::Label& label) {
    // Drawable means visible and mapped, so labels on hidden parts of the page do not count as
    // shown.
    if (label.get_is_drawable()) texts.push_back(label.get_text());
    return false;
  });
  return texts;
}

// Compares whole label texts: "Sign In" would not be found in "Sign In / Sign Up".
bool shows(Gtk::Widget& widget, const std::string& text) {
  const auto texts = shownTexts(widget);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ProfilePageTest, SignedOutPageInBothLanguages) {
  struct Case {
    AppLanguage language;
    std::vector<std::string> texts;  // card title, hint, the three sections, then the rows
    std::string theme, language_, goal;
  };
  const Case cases[] = {
      {AppLanguage::english,
       {"Not signed in", "Sign in to sync your hive across devices", "Account", "Preferences",
        "Daily foraging", "Edit Profile", "Notification Settings", "Sign In / Sign Up", "Auto start break",
        "Launch at login", "Theme", "Language", "Daily goal", "More", "Feedback", "About Us"},
       "System",
       "System",
       "3 drops"},
      {AppLanguage::chinese,
       {"未登录", "登录后可在不同设备间同步你的蜂巢", "账户设置", "偏好设置", "每日采蜜", "编辑资料",
        "通知设置", "登录 / 注册", "自动开启休息", "在登录时启动", "主题", "语言", "每日目标"},
       "自动",
       "自动",
       "3 滴"},
  };
  // The first pass builds a page in each language and ends in Chinese. The second keeps that page
  // and switches it to English and back to Chinese, so relabelling is tested in both directions.
  for (const bool switchedWhileOpen : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(switchedWhileOpen ? "relabelled" : "built") + " in " +
                   std::string(AppLocalizations::codeOf(c.language)));
      // For a new page the language has to be active before the build, or the test would only
      // exercise relabelling again.
      if (!switchedWhileOpen) AppLocalizations::setActive(c.language);
      ProfilePage& page = switchedWhileOpen && page_ ? *page_ : openPage();
      AppLocalizations::setActive(c.language);
      for (const std::string& text : c.texts) EXPECT_TRUE(shows(page, text)) << text;
      EXPECT_EQ(page.profileTitle().get_text(), c.texts[0]);
      EXPECT_EQ(page.profileHint().get_text(), c.texts[1]);
      ASSERT_EQ(page.sections().size(), 4u);
      EXPECT_EQ(page.sections()[2]->title(), c.texts[4]);
      EXPECT_TRUE(shows(page.themeRow(), c.theme));
      EXPECT_TRUE(shows(page.languageRow(), c.language_));
      EXPECT_EQ(page.dailyGoalValue().get_text(), c.goal);
    }
  }
  ASSERT_NE(page_->signInButton(), nullptr);
  // Chinese, because the last round of the loops left the page in it.
  EXPECT_EQ(page_->signInButton()->get_label(), "登录 / 注册");
  // Both languages are listed, so a label that was left untranslated would be caught too.
  for (const char* absent : {"Log Out", "退出登录", "Data sync", "数据同步", "Delete Account", "删除账号"}) {
    EXPECT_FALSE(shows(*page_, absent)) << absent;
  }
  EXPECT_EQ(page_->syncRow(), nullptr);
  EXPECT_EQ(page_->logOutButton(), nullptr);
}

TEST_F(ProfilePageTest, EverySignInEntryOpensTheSignInScreensAndRecordsWhereFrom) {
  ProfilePage& page = openPage();
  page.signInButton()->clicked();
  // Editing a profile needs an account, so when signed out this row leads to the sign-in screens
  // as well.
  page.editProfileRow().clicked();
  page.signInRow()->clicked();
  EXPECT_EQ(signInOpened_, 3);
  const auto events = sentEvents();
  // One event for each of the three clicks, all with the same source whichever control was used.
  ASSERT_EQ(events.size(), 3u);
  for (const auto& event : events) {
    EXPECT_EQ(event["name"], "login_view");
    EXPECT_EQ(event["params"], (nlohmann::json{{"source", "profile"}}));
  }
}

TEST_F(ProfilePageTest, MoreOpensTheFeedbackAndAboutPages) {
  ProfilePage& page = openPage(520, 900, true);
  page.feedbackRow().clicked();
  // The new page is on the stack right after the click; only its animation takes time.
  ASSERT_EQ(navigator_->depth(), 1u);
  EXPECT_NE(dynamic_cast<FeedbackPage*>(&navigator_->topPage()), nullptr);
  // The slide-in must be over before the pop, and the pop before the next row is clicked.
  ASSERT_TRUE(runUntil([&] { return !navigator_->transitioning(); }));
  navigator_->pop();
  ASSERT_TRUE(runUntil([&] { return navigator_->depth() == 0 && !navigator_->transitioning(); }));
  page.aboutRow().clicked();
  ASSERT_EQ(navigator_->depth(), 1u);
  EXPECT_NE(dynamic_cast<AboutPage*>(&navigator_->topPage()), nullptr);
}

TEST_F(ProfilePageTest, NotificationSettingsReportOffOnThisDesktopAndRecordDenied) {
  struct Case {
    AppLanguage language;
    const char* message;
    const char* action;
  };
  const Case cases[] = {
      {AppLanguage::english, "Notifications are off. Turn them on in system settings.", "Settings"},
      {AppLanguage::chinese, "通知未开启，请在系统设置里打开。", "去设置"},
  };
  for (const Case& c : cases) {
    ScopedLanguage language(c.language);
    ProfilePage& page = openPage();
    page.notificationRow().clicked();
    const Snackbar* message = host_->currentSnackbar();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), c.message);
    // The search takes a mutable widget, but the message is held as const.
    auto* action = findDescendant<Gtk::Button>(const_cast<Snackbar&>(*message),
                                               [&](Gtk::Button& b) { return accessibleName(b) == c.action; });
    ASSERT_NE(action, nullptr);
    // The host runs on the fake clock, so a minute passes at once and would have ended a message
    // with a time limit.
    stores_.clock.advance(60s);
    EXPECT_EQ(host_->currentSnackbar(), message) << "a message with an action stays until dismissed";
    action->clicked();
    // The action button also closes the message.
    EXPECT_TRUE(runUntil([&] { return host_->currentSnackbar() == nullptr; }));
  }
  const auto events = sentEvents();
  // Both languages add to the same recorder: one click in each gives two events, with untranslated
  // values.
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(event["name"], "notification_permission");
    EXPECT_EQ(event["params"]["result"], "denied");
    EXPECT_EQ(event["params"]["source"], "profile");
  }
}

TEST_F(ProfilePageTest, ThemeDialogStoresEveryChoiceAlsoTheCurrentOne) {
  struct Case {
    const char* choice;
    const char* stored;
    ThemeMode mode;
    char32_t icon;
  };
  // "Dark" comes twice on purpose: the second time the choice equals the current one and must
  // still be written.
  const Case cases[] = {
      {"System", "system", ThemeMode::system, AppIcons::brightnessAuto},
      {"Dark", "dark", ThemeMode::dark, AppIcons::darkMode},
      {"Dark", "dark", ThemeMode::dark, AppIcons::darkMode},
      {"Light", "light", ThemeMode::light, AppIcons::lightMode},
  };
  ProfilePage& page = openPage();
  auto* indicator = findDescendant<ProfileThemeModeIndicator>(page.themeRow());
  ASSERT_NE(indicator, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ModalLayer& dialog = open(Dialog::theme);
    EXPECT_TRUE(shows(dialog, "Theme Mode"));
    // The dialog must open on the mode now in the store, which from the second row on is the
    // previous row's choice.
    EXPECT_EQ(checkedChoices(dialog),
              std::vector<std::string>{ProfileThemeModeIndicator::label(stores_.theme.mode().value())});
    const int revision = stores_.settings.revision().value();
    radio(dialog, c.choice).clicked();
    EXPECT_TRUE(closed());
    // Exactly one more: the choice is one write, neither skipped nor doubled.
    EXPECT_EQ(stores_.settings.revision().value(), revision + 1) << "written even when it did not change";
    EXPECT_EQ(stored("theme_mode"), c.stored);
    EXPECT_EQ(stores_.theme.mode().value(), c.mode);
    EXPECT_EQ(indicator->text(), c.choice);
    EXPECT_EQ(indicator->shownIcon(), c.icon);
    // The row's name carries title and value together, so a change of theme can be heard as well
    // as seen.
    EXPECT_EQ(accessibleName(page.themeRow()), std::string("Theme, ") + c.choice);
  }
}

TEST_F(ProfilePageTest, LanguageDialogStoresTheChoiceAndTheRowFollowsTheStore) {
  struct Case {
    const char* choice;
    const char* stored;
    // Empty stands for following the system.
    LocaleStore::Choice locale;
    const char* shown;
  };
  const Case cases[] = {
      {"中文", "zh", AppLanguage::chinese, "中文"},
      {"English", "en", AppLanguage::english, "English"},
      {"System", "system", std::nullopt, "System"},
  };
  ProfilePage& page = openPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ModalLayer& dialog = open(Dialog::language);
    EXPECT_TRUE(shows(dialog, "Language"));
    radio(dialog, c.choice).clicked();
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored("locale"), c.stored);
    EXPECT_EQ(stores_.locale.locale().value(), c.locale);
    EXPECT_TRUE(shows(page.languageRow(), c.shown));
    // The title stays "Language" even after choosing Chinese: in this test the store changes, but
    // the active interface language does not.
    EXPECT_EQ(accessibleName(page.languageRow()), std::string("Language, ") + c.shown);
  }

  // A language this program does not speak is shown, and offered, as following the system.
  stores_.settings.saveAll({{"locale", "fr"}});
  // The value was saved past the locale store, which has to load it before the new page is built.
  stores_.locale.load();
  openPage();
  EXPECT_TRUE(shows(page_->languageRow(), "System"));
  EXPECT_EQ(checkedChoices(open(Dialog::language)), std::vector<std::string>{"System"});
}

TEST_F(ProfilePageTest, GoalDialogOffersTwelveChipsAndStoresTheChosenOne) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    ScopedLanguage scoped(language);
    openPage();
    ModalLayer& dialog = open(Dialog::goal);
    auto* chips = findDescendant<ChoiceChips>(dialog);
    ASSERT_NE(chips, nullptr);
    ASSERT_EQ(chips->count(), 12u);
    for (int goal = 1; goal <= 12; ++goal) {
      // The unit does not change with the number, so the first chip reads "1 drops".
      const std::string expected =
          std::to_string(goal) + (language == AppLanguage::chinese ? " 滴" : " drops");
      EXPECT_EQ(accessibleName(chips->chip(goal - 1)), expected);
      EXPECT_TRUE(shows(chips->chip(goal - 1), expected));
    }
    // Chips are counted from 0, so goal n is chip n - 1 and goal 3 is chip 2.
    EXPECT_EQ(chips->selected(), 2) << "the current goal, 3";
    dialog.dismiss();
    EXPECT_TRUE(closed());
  }

  ProfilePage& page = openPage();
  // Covers a repeated choice and both ends of the range, 1 and 12.
  for (const int goal : {7, 7, 1, 12}) {
    SCOPED_TRACE(goal);
    auto* chips = findDescendant<ChoiceChips>(open(Dialog::goal));
    chips->chip(goal - 1).clicked();
    EXPECT_TRUE(closed());
    EXPECT_EQ(stores_.daily.goal().value(), goal);
    EXPECT_EQ(stored("daily_goal"), std::to_string(goal));
    EXPECT_EQ(page.dailyGoalValue().get_text(), std::to_string(goal) + " drops");
    EXPECT_EQ(accessibleName(page.dailyGoalRow()), "Daily goal, " + std::to_string(goal) + " drops");
  }
  // A goal set elsewhere (the timer page's card reads the same store) shows at once.
  stores_.daily.setGoal(5);
  EXPECT_EQ(page.dailyGoalValue().get_text(), "5 drops");

  const auto events = sentEvents();
  // Four choices give four events; the goal of 5 set directly on the store adds none.
  ASSERT_EQ(events.size(), 4u) << "choosing the current goal again still counts as setting it";
  const int goals[] = {7, 7, 1, 12};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i]["name"], "daily_goal_set");
    EXPECT_EQ(events[i]["params"]["goal"], goals[i]);
  }
}

TEST_F(ProfilePageTest, DismissingEveryDialogChangesNothing) {
  // None of these values is a default, so a dismissal that reset a setting would show.
  stores_.settings.saveAll({{"theme_mode", "dark"}, {"locale", "en"}, {"daily_goal", "4"}});
  stores_.theme.load();
  stores_.locale.load();
  stores_.daily.load();
  struct Dismissal {
    const char* how;
    std::function<void(ModalLayer&, OverlayHost&)> act;
  };
  // The pointer clicks near the corner of the host, well away from the centred dialog.
  const Dismissal dismissals[] = {
      {"Escape", [](ModalLayer& dialog, OverlayHost&) { testing::sendKey(dialog, GDK_KEY_Escape); }},
      {"click beside the dialog",
       [](ModalLayer&, OverlayHost& host) { testing::Pointer().click(host, 6, 6); }},
  };
  ProfilePage& page = openPage();
  const auto before = stores_.settings.load();
  // The revision catches what comparing the values cannot: a dismissal that writes the same value
  // again.
  const int revision = stores_.settings.revision().value();
  for (const Dialog dialog : {Dialog::theme, Dialog::language, Dialog::goal}) {
    for (const Dismissal& dismissal : dismissals) {
      SCOPED_TRACE(std::string(dismissal.how) + " on dialog " + std::to_string(static_cast<int>(dialog)));
      dismissal.act(open(dialog), *host_);
      EXPECT_TRUE(closed());
    }
  }
  EXPECT_EQ(stores_.settings.load(), before);
  EXPECT_EQ(stores_.settings.revision().value(), revision);
  EXPECT_EQ(stores_.theme.mode().value(), ThemeMode::dark);
  EXPECT_EQ(stores_.locale.locale().value(), AppLanguage::english);
  EXPECT_EQ(stores_.daily.goal().value(), 4);
  EXPECT_EQ(page.dailyGoalValue().get_text(), "4 drops");
  EXPECT_TRUE(sentEvents().empty());
}

TEST_F(ProfilePageTest, AutoBreakSwitchStoresItsValueAndFollowsAChangeMadeElsewhere) {
  // Only the exact text "1" means on; "true" and " 1" with its leading blank count as off, as does
  // a missing key.
  const std::pair<std::optional<std::string>, bool> stored_[] = {
      {std::nullopt, false}, {"0", false}, {"1", true}, {"true", false}, {" 1", false}};
  for (const auto& [text, on] : stored_) {
    SCOPED_TRACE(text.value_or("<absent>"));
    // Clears what the previous row saved, so each row starts without the key.
    stores_.database.database.db().remove("timer_settings");
    if (text) stores_.settings.saveAll({{"auto_break", *text}});
    EXPECT_EQ(openPage().autoBreakRow().control().get_active(), on);
  }

  ProfilePage& page = openPage();
  ProfileSettingsSwitchRow& row = page.autoBreakRow();
  // The timer settings sheet writes the same key.
  stores_.settings.saveAll({{"auto_break", "1"}});
  EXPECT_TRUE(row.control().get_active());
  stores_.settings.saveAll({{"auto_break", "0"}});
  EXPECT_FALSE(row.control().get_active());

  row.control().set_active(true);
  EXPECT_EQ(stored("auto_break"), "1");
  // Hits the corner of the row, away from the switch itself.
  testing::Pointer().click(row, 4, 4);
  EXPECT_FALSE(row.control().get_active()) << "a click beside the switch flips it too";
  EXPECT_EQ(stored("auto_break"), "0");
  EXPECT_EQ(stored("work_minutes"), "<absent>") << "nothing else is written";
}

TEST_F(ProfilePageTest, LaunchAtLoginSwitchWritesAndRemovesTheAutostartEntry) {
  ProfilePage& page = openPage();
  EXPECT_FALSE(page.launchAtLoginRow().control().get_active());
  // The entry is written during the toggle, so the file can be checked right away.
  page.launchAtLoginRow().control().set_active(true);
  EXPECT_TRUE(std::filesystem::exists(autostartEntry()));

  // The page is built anew and keeps nothing from the old one, so the state can only come from the
  // file.
  EXPECT_TRUE(openPage().launchAtLoginRow().control().get_active()) << "a new page reads the entry";
  page_->launchAtLoginRow().control().set_active(false);
  EXPECT_FALSE(std::filesystem::exists(autostartEntry()));
}

// Runs without the fixture. The row's loads are parked in `pending`, so the test decides when and
// in which order they end: 0 from building the row, then 1, 2 and 3 from the three bumps while it
// is alive.
TEST(ProfileSettingsSwitchRowTest, TheNewestLoadWinsAndALoadAfterTheRowHasGoneIsDropped) {
  std::vector<std::function<void(bool)>> pending;
  std::vector<bool> changes;
  Revision revision;
  auto row = std::make_unique<ProfileSettingsSwitchRow>(ProfileSettingsSwitchRow::Spec{
      .title = "Sync",
      .loadValue = [&](std::function<void(bool)> done) { pending.push_back(std::move(done)); },
      .change = [&](bool on) { changes.push_back(on); },
      .changeSignal = changesOf(revision),
  });
  ASSERT_EQ(pending.size(), 1u) << "it loads when built";
  // Unknown is kept apart from off, although the switch looks the same for both.
  EXPECT_EQ(row->value(), std::nullopt);
  EXPECT_FALSE(row->control().get_active()) << "shown as off until the first load";

  revision.bump();
  ASSERT_EQ(pending.size(), 2u) << "and again on its change signal";
  // Load 1 ends first with true, then load 0 ends with false. The row must keep true, because load
  // 0 was started earlier.
  pending[1](true);
  pending[0](false);
  EXPECT_EQ(row->value(), true) << "the older load ended last but was overtaken";
  EXPECT_TRUE(row->control().get_active());

  // The shown value changes ahead of any load, so the switch does not lag behind the user.
  row->control().set_active(false);
  EXPECT_EQ(changes, std::vector<bool>{false}) << "toggling runs the change action";
  EXPECT_EQ(row->value(), false) << "and shows the new value at once";
  EXPECT_EQ(pending.size(), 2u) << "without loading";
  revision.bump();
  // The load answers true although the user has just switched to off, as happens when a change
  // could not be stored. The stored value wins.
  pending[2](true);
  EXPECT_TRUE(row->control().get_active()) << "the next load shows what was really stored";
  EXPECT_EQ(changes.size(), 1u) << "a load is no toggle";

  revision.bump();
  // The row goes while load 3 is still running. Its late answer must find nothing to update
  // instead of reaching a destroyed row.
  row.reset();
  pending[3](false);
  revision.bump();
  EXPECT_EQ(pending.size(), 4u) << "a row that has gone no longer listens";
}

TEST_F(ProfilePageTest, SignedInCardShowsTheNameOrElseTheAddressAndTheAccountControls) {
  const struct {
    // The first name is shown trimmed; the second is all blanks, so the card falls back to the
    // address.
    const char* name;
    bool showsName;
  } cases[] = {{"  Worker Bee ", true}, {"   ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole account, so the second row does not inherit the first one's name.
    const std::string email = signIn(c.name);
    ProfilePage& page = openPage();
    EXPECT_EQ(page.profileTitle().get_text(), c.showsName ? "Worker Bee" : email);
    EXPECT_FALSE(page.profileHint().get_visible());
    EXPECT_EQ(page.signInButton(), nullptr);
    EXPECT_EQ(page.signInRow(), nullptr);
    ASSERT_NE(page.syncRow(), nullptr);
    ASSERT_NE(page.logOutButton(), nullptr);
    for (const char* text :
         {"Edit Profile", "Notification Settings", "Data sync", "Delete Account", "Log Out"})
      EXPECT_TRUE(shows(page, text)) << text;
    for (const char* text : {"Sign In / Sign Up", "Not signed in"}) EXPECT_FALSE(shows(page, text)) << text;
    // Switches the open page, which checks that the account-only rows are relabelled too.
    ScopedLanguage chinese(AppLanguage::chinese);
    for (const char* text : {"编辑资料", "数据同步", "删除账号"}) EXPECT_TRUE(shows(page, text)) << text;
    EXPECT_EQ(page.logOutButton()->get_label(), "退出登录");
  }
}

TEST_F(ProfilePageTest, SyncSwitchAsksBeforeTurningOnAndNotBeforeTurningOff) {
  signIn();
  ProfilePage& page = openPage();
  ProfileSettingsSwitchRow& row = *page.syncRow();
  EXPECT_EQ(row.value(), false);

  // Turning the switch on only opens the question; nothing is stored until it is answered.
  row.control().set_active(true);
  answer("Cancel");
  EXPECT_FALSE(row.control().get_active()) << "the switch flips back";
  // Checks for the key itself, because a stored false would look the same through its value.
  EXPECT_FALSE(account_->preferences.containsKey("data_sync_enabled")) << "and nothing is stored";

  row.control().set_active(true);
  answer("Turn on");
  EXPECT_TRUE(row.control().get_active());
  EXPECT_EQ(account_->preferences.getBool("data_sync_enabled"), true);
  const auto events = sentEvents();
  // Read after one cancelled and one accepted attempt, so a single event shows that cancelling
  // recorded nothing.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "sync_enabled");

  row.control().set_active(false);
  EXPECT_EQ(host_->modalCount(), 0u) << "turning off asks nothing";
  EXPECT_EQ(account_->preferences.getBool("data_sync_enabled"), false);
  EXPECT_FALSE(row.control().get_active());
}

TEST_F(ProfilePageTest, SyncRingShowsOnlyWhileSyncIsOnAndBusy) {
  signIn();
  ProfilePage& page = openPage();
  auto* indicator = findDescendant<ProfileSyncStatusIndicator>(*page.syncRow());
  ASSERT_NE(indicator, nullptr);
  const struct {
    bool enabled;
    SyncState state;
    bool busy;
  } cases[] = {
      {false, SyncState::connecting, false}, {false, SyncState::syncing, false},
      {true, SyncState::connecting, true},   {true, SyncState::syncing, true},
      {true, SyncState::synced, false},      {true, SyncState::error, false},
      {true, SyncState::off, false},
  };
  for (const auto& c : cases) {
    // The state is set after the switch, so the ring is checked against the forced state whatever
    // turning sync on or off did to it.
    sync_->setEnabled(c.enabled);
    sync_->state().set(c.state);
    // Being busy takes both conditions: connecting or syncing while sync is off shows no ring.
    EXPECT_EQ(indicator->busy(), c.busy) << c.enabled << " " << static_cast<int>(c.state);
  }
}

TEST_F(ProfilePageTest, LogOutAsksFirstAndThenTheDeviceIsAGuestAgain) {
  signIn("Worker Bee");
  ProfilePage& page = openPage();
  page.logOutButton()->clicked();
  // Cancelling must leave both the session and the card as they were.
  answer("Cancel");
  EXPECT_TRUE(account_->auth.isSignedIn());
  EXPECT_EQ(page.profileTitle().get_text(), "Worker Bee");

  page.logOutButton()->clicked();
  answer("Log Out");
  // Logging out ends some time after the dialog closes. The page object stays the same and swaps
  // its contents, so the reference remains usable.
  EXPECT_TRUE(runUntil([&] { return page.signInButton() != nullptr; })) << "the page is rebuilt signed out";
  EXPECT_FALSE(account_->auth.isSignedIn());
  // Without an account the user is the device itself again.
  EXPECT_EQ(account_->users.userId(), account_->users.deviceId());
  EXPECT_EQ(page.profileTitle().get_text(), "Not signed in");
  EXPECT_EQ(page.logOutButton(), nullptr);
}

TEST_F(ProfilePageTest, ASessionThatCannotBeKeptIsExplainedOnTheCard) {
  signIn();
  // Noted before the page is built, as at start-up. The card shows its own translated explanation
  // and not this technical text.
  account_->auth.noteSessionWarning("The session could not be written to the keyring (no service)");
  ProfilePage& page = openPage();
  EXPECT_TRUE(
      shows(page,
            "You stay signed in until melliwax quits: the desktop keyring is not available to keep your "
            "sign-in."));
  ScopedLanguage chinese(AppLanguage::chinese);
  EXPECT_TRUE(shows(page, "桌面密钥环不可用，无法保存登录状态：退出 melliwax 后需要重新登录。"));
}

TEST_F(ProfilePageTest, ANewUserBuildsThePageAfresh) {
  stores_.settings.saveAll({{"auto_break", "1"}});
  ProfilePage& page = openPage();
  // Kept only to compare addresses; the old rows are gone after the change of user and must not be
  // used.
  ProfileSettingsSwitchRow* oldRow = &page.autoBreakRow();
  const ProfileSettingsRow* oldGoal = &page.dailyGoalRow();
  // The page rebuilds its rows within this call, so the next lines already see new ones.
  userId_.set("account-42");
  EXPECT_NE(&page.autoBreakRow(), oldRow);
  EXPECT_NE(&page.dailyGoalRow(), oldGoal);
  // Still four, so the old sections were replaced and not added to.
  EXPECT_EQ(page.sections().size(), 4u);
  EXPECT_TRUE(page.autoBreakRow().control().get_active()) << "the new rows load their values";
  EXPECT_TRUE(page.autoBreakRow().get_is_drawable());
  // Saved after the rebuild, so only a new row that has subscribed for itself can follow it.
  stores_.settings.saveAll({{"auto_break", "0"}});
  EXPECT_FALSE(page.autoBreakRow().control().get_active()) << "and listen to their stores";
  stores_.daily.setGoal(9);
  EXPECT_EQ(page.dailyGoalValue().get_text(), "9 drops");
}

TEST_F(ProfilePageTest, EveryControlIsNamedAndReachableWithTheKeyboard) {
  ProfilePage& page = openPage();
  EXPECT_EQ(accessibleName(page.notificationRow()), "Notification Settings");
  EXPECT_EQ(accessibleName(page.autoBreakRow().control()), "Auto start break");
  EXPECT_EQ(accessibleName(page.launchAtLoginRow().control()), "Launch at login");
  EXPECT_EQ(accessibleName(page.themeRow()), "Theme, System");
  EXPECT_EQ(accessibleName(page.languageRow()), "Language, System");
  EXPECT_EQ(accessibleName(page.dailyGoalRow()), "Daily goal, 3 drops");
  // Covers whatever can take the focus, so a control added later without a name fails here; the
  // type name says which.
  for (Gtk::Widget* control : testing::focusableWidgets(page)) {
    EXPECT_NE(accessibleName(*control), "") << G_OBJECT_TYPE_NAME(control->gobj());
  }
  EXPECT_EQ(testing::missedByTab(window_, page), "");

  for (const Dialog dialog : {Dialog::theme, Dialog::language, Dialog::goal}) {
    SCOPED_TRACE(static_cast<int>(dialog));
    ModalLayer& layer = open(dialog);
    const auto controls = testing::focusableWidgets(layer);
    // Twelve chips, or three radio buttons: the choices are the dialog's only stops.
    EXPECT_EQ(controls.size(), dialog == Dialog::goal ? 12u : 3u);
    for (Gtk::Widget* control : controls) EXPECT_NE(accessibleName(*control), "");
    EXPECT_EQ(testing::missedByTab(window_, layer), "");
    EXPECT_TRUE(testing::focusWithin(window_, layer)) << "Tab stays inside the open dialog";
    // Dismissed rather than answered, which the final checks rely on: no event and no stored
    // theme.
    layer.dismiss();
    EXPECT_TRUE(closed());
  }
  EXPECT_TRUE(sentEvents().empty()) << "walking through the choices chose nothing";
  EXPECT_EQ(stored("theme_mode"), "<absent>");
}

TEST_F(ProfilePageTest, SwitchRowsLineUpWithButtonRowsAndTheGoalDialogFitsItsChips) {
  ProfilePage& page = openPage();
  // Where a row's icon circle sits on the page, and the row's height.
  auto circleOf = [&](Gtk::Widget& row) {
    auto* circle = findDescendant<GardenIconCircle>(row);
    int x = 0;
    int y = 0;
    // Measured against the page, so rows in different sections can be compared.
    circle->translate_coordinates(page, 0, 0, x, y);
    return std::pair{x, row.get_allocated_height()};
  };
  const auto [themeX, themeHeight] = circleOf(page.themeRow());
  for (Gtk::Widget* row : {static_cast<Gtk::Widget*>(&page.autoBreakRow()),
                           static_cast<Gtk::Widget*>(&page.launchAtLoginRow())}) {
    const auto [x, height] = circleOf(*row);
    EXPECT_EQ(x, themeX);
    // A switch and a text value differ a little in height, so a few pixels are allowed; the left
    // edge must match exactly.
    EXPECT_NEAR(height, themeHeight, 4);
  }

  ModalLayer& dialog = open(Dialog::goal);
  auto* chips = findDescendant<ChoiceChips>(dialog);
  auto* surface = findDescendant<Gtk::ScrolledWindow>(dialog);
  // Makes sure that the scrolled window found is the dialog's own surface, since the space below
  // is measured from its height.
  ASSERT_TRUE(surface->get_style_context()->has_class("kit-dialog"));
  int x = 0;
  int chipsTop = 0;
  chips->translate_coordinates(*surface, 0, 0, x, chipsTop);
  // Surface height less the top and height of the chips. With 300, 80 and 190 that leaves 30,
  // which just passes.
  const int below = surface->get_allocated_height() - chipsTop - chips->get_allocated_height();
  EXPECT_LE(below, 32) << "no empty row below the chips";
  const int chip = chips->chip(4).get_allocated_height();
  EXPECT_GT(chips->get_allocated_height(), 3 * chip);
  // Three rows plus their gaps are taller than three chips but not than four: for chips 40 high,
  // between 120 and 160.
  EXPECT_LT(chips->get_allocated_height(), 4 * chip) << "three rows of four";
}

TEST_F(ProfilePageTest, TheWheelScrollsThePageAndNeverFlipsASwitchOrChooses) {
  // One switch starts on and the other off, so a flip in either direction would be noticed.
  stores_.settings.saveAll({{"auto_break", "1"}});
  // Short enough to scroll, tall enough to show the preference rows.
  ProfilePage& page = openPage(520, 900);
  auto adjustment = page.get_vadjustment();
  // Upper bound less visible part is the distance the page can scroll; with too little of it the
  // wheel would have nothing to move.
  ASSERT_GT(adjustment->get_upper() - adjustment->get_page_size(), 40)
      << "the page must be taller than the window";
  const int revision = stores_.settings.revision().value();
  testing::activateWindow(window_);

  Gtk::Switch& autoBreak = page.autoBreakRow().control();
  Gtk::Switch& launch = page.launchAtLoginRow().control();
  for (Gtk::Widget* over : {static_cast<Gtk::Widget*>(&autoBreak), static_cast<Gtk::Widget*>(&launch),
                            static_cast<Gtk::Widget*>(&page.themeRow())}) {
    const double top = adjustment->get_value();
    // Scrolls down from the top and up from anywhere else, so there is always room to move in the
    // chosen direction.
    testing::scrollWheel(*over, over->get_allocated_width() / 2.0, over->get_allocated_height() / 2.0,
                         top > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN);
    // The scroll is animated.
    EXPECT_TRUE(runUntil([&] { return adjustment->get_value() != top; }, 1000))
        << "the page scrolled from " << top << " of " << adjustment->get_upper() - adjustment->get_page_size()
        << " over " << G_OBJECT_TYPE_NAME(over->gobj());
    // Lets the animation run out, or the next round would take a moving position as its starting
    // point.
    testing::pump(300);
  }
  EXPECT_TRUE(autoBreak.get_active());
  EXPECT_FALSE(launch.get_active());
  EXPECT_FALSE(std::filesystem::exists(autostartEntry()));
  EXPECT_EQ(stores_.settings.revision().value(), revision);
  EXPECT_EQ(host_->modalCount(), 0u);

  ModalLayer& dialog = open(Dialog::goal);
  auto* chips = findDescendant<ChoiceChips>(dialog);
  // Chip 6 is goal 7. Had the wheel chosen it, the dialog would have closed and the goal would no
  // longer be 3.
  Gtk::ToggleButton& chip = chips->chip(6);
  testing::scrollWheel(chip, chip.get_allocated_width() / 2.0, chip.get_allocated_height() / 2.0,
                       GDK_SCROLL_DOWN);
  testing::pump();
  EXPECT_FALSE(dialog.isClosed());
  EXPECT_EQ(chips->selected(), 2);
  EXPECT_EQ(stores_.daily.goal().value(), 3);
  EXPECT_TRUE(sentEvents().empty());
}

}  // namespace
}  // namespace melliwax
