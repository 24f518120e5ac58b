#include "pages/profile_page.h"

#include "l10n/app_localizations.h"
#include "pages/profile_choice_dialogs.h"
#include "pages/profile_language_indicator.h"
#include "pages/profile_stylesheet.h"
#include "pages/profile_theme_mode_indicator.h"
#include "services/user_store.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/overlay_host.h"

namespace melliwax {

namespace {

// The tint of each row's icon circle.
constexpr std::uint32_t kNotificationColor = 0xFFF57C00;
constexpr std::uint32_t kAutoBreakColor = 0xFF43A047;
constexpr std::uint32_t kLaunchAtLoginColor = 0xFF1E88E5;
constexpr std::uint32_t kThemeColor = 0xFF8E24AA;
constexpr std::uint32_t kLanguageColor = 0xFF00897B;
constexpr std::uint32_t kDailyGoalColor = 0xFFE0A800;

constexpr int kAvatarSize = 88;

}  // namespace

ProfilePageServices ProfilePageServices::shared() {
  return {UserStore::instance().userIdChanges(),
          TimerSettingsStore::instance(),
          ThemeStore::instance(),
          LocaleStore::instance(),
          DailySettingsStore::instance(),
          LaunchAtLogin::instance(),
          NotificationService::instance(),
          AnalyticsService::instance()};
}

ProfilePage::ProfilePage() : ProfilePage(ProfilePageServices::shared()) {}

ProfilePage::ProfilePage(ProfilePageServices services) : services_(services) {
  installProfileStylesheet();
  get_style_context()->add_class("profile-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.get_style_context()->add_class("profile-column");
  column_.set_halign(Gtk::ALIGN_CENTER);
  add(column_);
  build();

  connections_ += services_.userId.signalChanged().connect([this](const std::string&) { build(); });
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &ProfilePage::showTexts));
}

void ProfilePage::build() {
  contentConnections_.clear();
  sections_.clear();
  if (content_) column_.remove(*content_);
  content_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  content_->pack_start(*buildProfileCard(), false, false);
  buildAccountSection();
  buildPreferencesSection();
  buildDailySection();
  // The sign-in screens add the "More" section (feedback, about) and, for a signed-in user, the
  // "Log Out" button here.
  column_.pack_start(*content_, false, false);
  showTexts();
  content_->show_all();
}

Gtk::Widget* ProfilePage::buildProfileCard() {
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class("profile-card");
  auto* avatar = Gtk::manage(new BeeAvatar(kAvatarSize));
  avatar->set_halign(Gtk::ALIGN_CENTER);
  card->pack_start(*avatar, false, false);
  profileTitle_ = Gtk::manage(new Gtk::Label());
  profileTitle_->set_ellipsize(Pango::ELLIPSIZE_END);
  profileTitle_->set_single_line_mode(true);
  profileTitle_->get_style_context()->add_class("title-large");
  profileTitle_->get_style_context()->add_class("profile-name");
  card->pack_start(*profileTitle_, false, false);
  profileHint_ = Gtk::manage(new Gtk::Label());
  profileHint_->set_line_wrap(true);
  profileHint_->set_justify(Gtk::JUSTIFY_CENTER);
  profileHint_->set_max_width_chars(40);
  profileHint_->get_style_context()->add_class("body-medium");
  profileHint_->get_style_context()->add_class("profile-muted");
  card->pack_start(*profileHint_, false, false);
  // The sign-in screens add the "Sign In / Sign Up" button here, and the name of a signed-in user.
  return card;
}

ProfileSettingsSection* ProfilePage::addSection(std::vector<Gtk::Widget*> rows) {
  auto* section = Gtk::manage(new ProfileSettingsSection("", rows));
  content_->pack_start(*section, false, false);
  sections_.push_back(section);
  return section;
}

ProfileSettingsSection* ProfilePage::buildAccountSection() {
  notificationRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::notifications, kNotificationColor, "",
                                                        nullptr, [this] { showNotificationSettings(); }));
  // The sign-in screens add "Edit Profile" before this row and, after it, "Sign In / Sign Up"
  // (signed out) or "Data sync" and "Delete Account" (signed in).
  return addSection({notificationRow_});
}

ProfileSettingsSection* ProfilePage::buildPreferencesSection() {
  TimerSettingsStore& settings = services_.settings;
  autoBreakRow_ = Gtk::manage(new ProfileSettingsSwitchRow({
      .icon = AppIcons::coffee,
      .iconColor = kAutoBreakColor,
      .loadValue =
          [&settings](std::function<void(bool)> done) {
            done(settings.read().flag(timer_setting::kAutoBreak));
          },
      .change =
          [&settings](bool on) {
            settings.saveAll({{timer_setting::kAutoBreak, on ? "1" : "0"}});
          },
      .changeSignal = changesOf(settings.revision()),
  }));
  LaunchAtLogin& launch = services_.launchAtLogin;
  launchAtLoginRow_ = Gtk::manage(new ProfileSettingsSwitchRow({
      .icon = AppIcons::rocketLaunch,
      .iconColor = kLaunchAtLoginColor,
      .loadValue = [&launch](std::function<void(bool)> done) { done(launch.isEnabled()); },
      .change = [&launch](bool on) { on ? launch.enable() : launch.disable(); },
  }));

  auto* themeIndicator = Gtk::manage(new ProfileThemeModeIndicator(services_.theme));
  themeRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::paletteOutlined, kThemeColor, "", themeIndicator,
                                                 [this] { showThemeDialog(); }));
  contentConnections_ += services_.theme.mode().signalChanged().connect([this](ThemeMode) { showTexts(); });

  languageRow_ = Gtk::manage(new ProfileSettingsRow(
      AppIcons::language, kLanguageColor, "", Gtk::manage(new ProfileLanguageIndicator(services_.locale)),
      [this] { showLanguageDialog(); }));
  contentConnections_ +=
      services_.locale.locale().signalChanged().connect([this](const LocaleStore::Choice&) { showTexts(); });
  return addSection({autoBreakRow_, launchAtLoginRow_, themeRow_, languageRow_});
}

ProfileSettingsSection* ProfilePage::buildDailySection() {
  dailyGoalValue_ = Gtk::manage(new Gtk::Label());
  dailyGoalValue_->get_style_context()->add_class("body-medium");
  dailyGoalValue_->get_style_context()->add_class("profile-indicator");
  dailyGoalRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::flag, kDailyGoalColor, "", dailyGoalValue_,
                                                     [this] { showDailyGoalDialog(); }));
  contentConnections_ += services_.daily.goal().signalChanged().connect([this](int) { showDailyGoal(); });
  // Reminders cannot be raised on this desktop, so the section offers no reminder controls.
  return addSection({dailyGoalRow_});
}

void ProfilePage::showTexts() {
  profileTitle_->set_text(tr("Not signed in", "未登录"));
  profileHint_->set_text(tr("Sign in to sync your hive across devices", "登录后可在不同设备间同步你的蜂巢"));
  sections_[0]->setTitle(tr("Account", "账户设置"));
  sections_[1]->setTitle(tr("Preferences", "偏好设置"));
  sections_[2]->setTitle(tr("Daily foraging", "每日采蜜"));
  notificationRow_->setTitle(tr("Notification Settings", "通知设置"));
  autoBreakRow_->setTitle(tr("Auto start break", "自动开启休息"));
  launchAtLoginRow_->setTitle(tr("Launch at login", "在登录时启动"));
  themeRow_->setTitle(tr("Theme", "主题"));
  themeRow_->setDetail(ProfileThemeModeIndicator::label(services_.theme.mode().value()));
  languageRow_->setTitle(tr("Language", "语言"));
  languageRow_->setDetail(ProfileLanguageIndicator::label(services_.locale.locale().value()));
  dailyGoalRow_->setTitle(tr("Daily goal", "每日目标"));
  showDailyGoal();
}

void ProfilePage::showDailyGoal() {
  const std::string goal = dropsText(services_.daily.goal().value());
  dailyGoalValue_->set_text(goal);
  dailyGoalRow_->setDetail(goal);
}

void ProfilePage::showNotificationSettings() {
  const bool granted = services_.notifications.hasPermission();
  services_.analytics.logNotificationPermission(granted, "profile");
  if (granted) {
    showSnackbar(*this, {.text = tr("Notifications are on", "通知已开启")});
    return;
  }
  NotificationService& notifications = services_.notifications;
  showSnackbar(*this, {.text = tr("Notifications are off. Turn them on in system settings.",
                                  "通知未开启，请在系统设置里打开。"),
                       .action = SnackbarAction{tr("Settings", "去设置"),
                                                [&notifications] { notifications.openSystemSettings(); }},
                       .persistent = true});
}

void ProfilePage::showThemeDialog() {
  ThemeStore& theme = services_.theme;
  melliwax::showThemeModeDialog(*this, theme.mode().value(),
                                [&theme](ThemeMode mode) { unawaited([&] { theme.setMode(mode); }); });
}

void ProfilePage::showLanguageDialog() {
  LocaleStore& locale = services_.locale;
  melliwax::showLanguageDialog(*this, locale.locale().value(), [&locale](LocaleStore::Choice choice) {
    unawaited([&] { locale.setLocale(choice); });
  });
}

void ProfilePage::showDailyGoalDialog() {
  DailySettingsStore& daily = services_.daily;
  AnalyticsService& analytics = services_.analytics;
  melliwax::showDailyGoalDialog(*this, daily.goal().value(), [&daily, &analytics](int goal) {
    unawaited([&] {
      daily.setGoal(goal);
      analytics.logDailyGoalSet(goal);
    });
  });
}

}  // namespace melliwax
