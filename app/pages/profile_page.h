#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/profile_settings_row.h"
#include "pages/profile_settings_section.h"
#include "pages/profile_settings_switch_row.h"
#include "services/analytics_service.h"
#include "services/daily_settings_store.h"
#include "services/launch_at_login.h"
#include "services/locale_store.h"
#include "services/notification_service.h"
#include "services/theme_store.h"
#include "services/timer_settings_store.h"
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

  static ProfilePageServices shared();
};

// The fourth page of the shell: who is signed in, and every preference the user sets on this
// device (notifications, automatic breaks, launch at login, theme, language, the daily goal).
// It owns no data; each row reads and writes its store.
class ProfilePage : public Gtk::ScrolledWindow {
 public:
  ProfilePage();
  explicit ProfilePage(ProfilePageServices services);

  // The shown parts, for keyboard focus and tests; a change of user replaces them.
  const Gtk::Label& profileTitle() const { return *profileTitle_; }
  const Gtk::Label& profileHint() const { return *profileHint_; }
  const std::vector<ProfileSettingsSection*>& sections() const { return sections_; }
  ProfileSettingsRow& notificationRow() { return *notificationRow_; }
  ProfileSettingsSwitchRow& autoBreakRow() { return *autoBreakRow_; }
  ProfileSettingsSwitchRow& launchAtLoginRow() { return *launchAtLoginRow_; }
  ProfileSettingsRow& themeRow() { return *themeRow_; }
  ProfileSettingsRow& languageRow() { return *languageRow_; }
  ProfileSettingsRow& dailyGoalRow() { return *dailyGoalRow_; }
  const Gtk::Label& dailyGoalValue() const { return *dailyGoalValue_; }

  // What the rows do when tapped.
  void showNotificationSettings();
  void showThemeDialog();
  void showLanguageDialog();
  void showDailyGoalDialog();

 private:
  void build();
  Gtk::Widget* buildProfileCard();
  ProfileSettingsSection* buildAccountSection();
  ProfileSettingsSection* buildPreferencesSection();
  ProfileSettingsSection* buildDailySection();
  ProfileSettingsSection* addSection(std::vector<Gtk::Widget*> rows);
  // The texts that depend on the language.
  void showTexts();
  void showDailyGoal();

  ProfilePageServices services_;

  FixedWidthColumn column_{560};
  // Everything below the column, replaced as a whole when the user changes.
  std::unique_ptr<Gtk::Box> content_;
  ConnectionSet contentConnections_;
  Gtk::Label* profileTitle_ = nullptr;
  Gtk::Label* profileHint_ = nullptr;
  std::vector<ProfileSettingsSection*> sections_;
  ProfileSettingsRow* notificationRow_ = nullptr;
  ProfileSettingsSwitchRow* autoBreakRow_ = nullptr;
  ProfileSettingsSwitchRow* launchAtLoginRow_ = nullptr;
  ProfileSettingsRow* themeRow_ = nullptr;
  ProfileSettingsRow* languageRow_ = nullptr;
  ProfileSettingsRow* dailyGoalRow_ = nullptr;
  Gtk::Label* dailyGoalValue_ = nullptr;

  ConnectionSet connections_;
};

}  // namespace melliwax
