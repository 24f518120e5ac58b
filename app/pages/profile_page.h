#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/account_deletion_flow.h"
#include "pages/profile_settings_row.h"
#include "pages/profile_settings_section.h"
#include "pages/profile_settings_switch_row.h"
#include "services/analytics_service.h"
#include "services/auth_service.h"
#include "services/daily_settings_store.h"
#include "services/launch_at_login.h"
#include "services/locale_store.h"
#include "services/notification_service.h"
#include "services/sync_service.h"
#include "services/theme_store.h"
#include "services/timer_settings_store.h"
#include "services/user_store.h"
#include "utils/observable.h"
#include "widgets/bee_avatar.h"
#include "widgets/fixed_width_column.h"

namespace melliwax {

// What the profile page reads, writes and listens to. Tests build their own.
struct ProfilePageServices {
  // userIdChanges of UserStore: the page is built afresh for every user.
  Observable<std::string>& userId;
  TimerSettingsStore& settings;
  ThemeStore& theme;
  LocaleStore& locale;
  DailySettingsStore& daily;
  LaunchAtLogin& launchAtLogin;
  NotificationService& notifications;
  AnalyticsService& analytics;
  UserStore& users;
  AuthService& auth;
  SyncService& sync;
  // Opens the sign-in screens over the page that holds the widget.
  std::function<void(Gtk::Widget&)> showSignIn;
  // What "Delete Account" runs, step by step.
  AccountDeletionSteps accountDeletion;

  static ProfilePageServices shared();
};

// The fourth page of the shell: who is signed in, the account's controls (sign-in, profile name,
// cloud sync, account deletion, signing out), and every preference the user sets on this device
// (notifications, automatic breaks, launch at login, theme, language, the daily goal).
// It owns no data; each row reads and writes its store.
class ProfilePage : public Gtk::ScrolledWindow {
 public:
  ProfilePage();
  explicit ProfilePage(ProfilePageServices services);
  ~ProfilePage() override { *alive_ = false; }

  // The shown parts, for keyboard focus and tests; a change of user replaces them.
  const Gtk::Label& profileTitle() const { return *profileTitle_; }
  const Gtk::Label& profileHint() const { return *profileHint_; }
  // Signed out only: the card's "Sign In / Sign Up" button and the Account section's row.
  Gtk::Button* signInButton() { return signInButton_; }
  ProfileSettingsRow* signInRow() { return signInRow_; }
  ProfileSettingsRow& editProfileRow() { return *editProfileRow_; }
  // Signed in only.
  ProfileSettingsSwitchRow* syncRow() { return syncRow_; }
  ProfileSettingsRow* deleteAccountRow() { return deleteAccountRow_; }
  Gtk::Button* logOutButton() { return logOutButton_; }
  const std::vector<ProfileSettingsSection*>& sections() const { return sections_; }
  ProfileSettingsRow& notificationRow() { return *notificationRow_; }
  ProfileSettingsSwitchRow& autoBreakRow() { return *autoBreakRow_; }
  ProfileSettingsSwitchRow& launchAtLoginRow() { return *launchAtLoginRow_; }
  ProfileSettingsRow& themeRow() { return *themeRow_; }
  ProfileSettingsRow& languageRow() { return *languageRow_; }
  ProfileSettingsRow& dailyGoalRow() { return *dailyGoalRow_; }
  const Gtk::Label& dailyGoalValue() const { return *dailyGoalValue_; }
  ProfileSettingsRow& feedbackRow() { return *feedbackRow_; }
  ProfileSettingsRow& aboutRow() { return *aboutRow_; }

  // What the rows do when tapped.
  void showNotificationSettings();
  void showThemeDialog();
  void showLanguageDialog();
  void showDailyGoalDialog();
  void openSignIn();
  // Signed in: the profile editor; the page is rebuilt after a saved name.
  void editProfile();
  void deleteAccount();
  // The "Data sync" switch's change action, with the new value.
  void toggleSync(bool on);
  void confirmSignOut();

 private:
  void build();
  Gtk::Widget* buildProfileCard();
  ProfileSettingsSection* buildAccountSection();
  ProfileSettingsSection* buildPreferencesSection();
  ProfileSettingsSection* buildDailySection();
  ProfileSettingsSection* buildMoreSection();
  ProfileSettingsSection* addSection(std::vector<Gtk::Widget*> rows);
  // The texts that depend on the language.
  void showTexts();
  void showDailyGoal();
  bool signedIn() const { return services_.users.hasAccount(); }

  ProfilePageServices services_;

  FixedWidthColumn column_{560};
  // Everything below the column, replaced as a whole when the user changes.
  std::unique_ptr<Gtk::Box> content_;
  ConnectionSet contentConnections_;
  Gtk::Label* profileTitle_ = nullptr;
  Gtk::Label* profileHint_ = nullptr;
  Gtk::Label* sessionNote_ = nullptr;
  Gtk::Button* signInButton_ = nullptr;
  ProfileSettingsRow* editProfileRow_ = nullptr;
  ProfileSettingsRow* signInRow_ = nullptr;
  ProfileSettingsSwitchRow* syncRow_ = nullptr;
  ProfileSettingsRow* deleteAccountRow_ = nullptr;
  Gtk::Button* logOutButton_ = nullptr;
  std::vector<ProfileSettingsSection*> sections_;
  ProfileSettingsRow* notificationRow_ = nullptr;
  ProfileSettingsSwitchRow* autoBreakRow_ = nullptr;
  ProfileSettingsSwitchRow* launchAtLoginRow_ = nullptr;
  ProfileSettingsRow* themeRow_ = nullptr;
  ProfileSettingsRow* languageRow_ = nullptr;
  ProfileSettingsRow* dailyGoalRow_ = nullptr;
  Gtk::Label* dailyGoalValue_ = nullptr;
  ProfileSettingsRow* feedbackRow_ = nullptr;
  ProfileSettingsRow* aboutRow_ = nullptr;

  ConnectionSet connections_;
  // Dialogs and requests that finish after the page has gone find it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace melliwax
