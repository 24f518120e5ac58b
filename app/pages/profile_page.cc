/*
 * Shows the account card and the settings rows and passes each click on to a service, dialog or
 * other page. build makes the whole content anew for the present sign-in state, at the start, when
 * the user id changes and after a saved profile edit. The builders leave titles empty and
 * showTexts fills them in, so a change of language needs no rebuild. Two sets of connections
 * reflect this: connections_ serves the page, while contentConnections_ serves the current content
 * and is cleared with it. Callbacks that can come back late test the shared alive_ flag before
 * they use the page.
 */
#include "pages/profile_page.h"

#include "l10n/app_localizations.h"
#include "pages/about_page.h"
#include "pages/edit_profile_page.h"
#include "pages/feedback_page.h"
#include "pages/login_page.h"
#include "pages/profile_choice_dialogs.h"
#include "pages/profile_language_indicator.h"
#include "pages/profile_stylesheet.h"
#include "pages/profile_sync_status_indicator.h"
#include "pages/profile_theme_mode_indicator.h"
#include "services/user_store.h"
#include "utils/app_log.h"
#include "utils/unawaited.h"
#include "widgets/app_icons.h"
#include "widgets/modal_dialog.h"
#include "widgets/overlay_host.h"

namespace melliwax {

namespace {

// The tint of each row's icon circle.
constexpr std::uint32_t kEditProfileColor = 0xFF5C6BC0;
constexpr std::uint32_t kNotificationColor = 0xFFF57C00;
constexpr std::uint32_t kSyncColor = 0xFF039BE5;
constexpr std::uint32_t kSignInColor = 0xFF7CB342;
constexpr std::uint32_t kDeleteAccountColor = 0xFFE53935;
constexpr std::uint32_t kAutoBreakColor = 0xFF43A047;
constexpr std::uint32_t kLaunchAtLoginColor = 0xFF1E88E5;
constexpr std::uint32_t kThemeColor = 0xFF8E24AA;
constexpr std::uint32_t kLanguageColor = 0xFF00897B;
constexpr std::uint32_t kDailyGoalColor = 0xFFE0A800;
constexpr std::uint32_t kFeedbackColor = 0xFF26A69A;
constexpr std::uint32_t kAboutColor = 0xFF78909C;

constexpr int kAvatarSize = 88;

}  // namespace

// The values are given by position, so their order must match the fields of the struct. The
// sign-in opener ignores the result because the page learns of a sign-in through the user id.
ProfilePageServices ProfilePageServices::shared() {
  return {UserStore::instance().userIdChanges(),
          TimerSettingsStore::instance(),
          ThemeStore::instance(),
          LocaleStore::instance(),
          DailySettingsStore::instance(),
          LaunchAtLogin::instance(),
          NotificationService::instance(),
          AnalyticsService::instance(),
          UserStore::instance(),
          AuthService::instance(),
          SyncService::instance(),
          [](Gtk::Widget& from) { showLoginPage(from, [](std::optional<bool>) {}); },
          AccountDeletionSteps::shared()};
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

  // A different user changes which rows exist, so this rebuilds; a language change below merely
  // sets the texts again.
  connections_ += services_.userId.signalChanged().connect([this](const std::string&) { build(); });
  connections_ += AppLocalizations::signalChanged().connect(sigc::mem_fun(*this, &ProfilePage::showTexts));
}

// Safe order for a rebuild: connections go first, since their handlers write to widgets about to
// be destroyed. The pointers to widgets that exist in just one sign-in state are then set to null,
// which is what showTexts tests for.
void ProfilePage::build() {
  contentConnections_.clear();
  sections_.clear();
  signInButton_ = nullptr;
  signInRow_ = nullptr;
  syncRow_ = nullptr;
  deleteAccountRow_ = nullptr;
  logOutButton_ = nullptr;
  // Taken out of the column before the assignment below destroys the old box together with its
  // managed children.
  if (content_) column_.remove(*content_);
  content_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
  content_->pack_start(*buildProfileCard(), false, false);
  // The order of these four calls sets the indexes in sections_ that showTexts uses for the
  // headings.
  buildAccountSection();
  buildPreferencesSection();
  buildDailySection();
  buildMoreSection();
  if (signedIn()) {
    logOutButton_ = Gtk::manage(new Gtk::Button());
    logOutButton_->set_relief(Gtk::RELIEF_NONE);
    logOutButton_->set_halign(Gtk::ALIGN_CENTER);
    logOutButton_->get_style_context()->add_class("profile-log-out");
    logOutButton_->signal_clicked().connect([this] { confirmSignOut(); });
    content_->pack_start(*logOutButton_, false, false);
  }
  column_.pack_start(*content_, false, false);
  // Must come before the visibility of sessionNote_ is decided, as that depends on its text.
  // show_all passes over the two muted lines, so they are shown or hidden by hand after it.
  showTexts();
  content_->show_all();
  profileHint_->set_visible(!signedIn());
  sessionNote_->set_visible(!sessionNote_->get_text().empty());
}

Gtk::Widget* ProfilePage::buildProfileCard() {
  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class("profile-card");
  auto* avatar = Gtk::manage(new BeeAvatar(kAvatarSize));
  avatar->set_halign(Gtk::ALIGN_CENTER);
  card->pack_start(*avatar, false, false);
  // Replaced on each rebuild, so no caller may hold on to the old label.
  profileTitle_ = Gtk::manage(new Gtk::Label());
  profileTitle_->set_ellipsize(Pango::ELLIPSIZE_END);
  profileTitle_->set_single_line_mode(true);
  profileTitle_->get_style_context()->add_class("title-large");
  profileTitle_->get_style_context()->add_class("profile-name");
  card->pack_start(*profileTitle_, false, false);
  // Makes one wrapped, centred line and adds it to the card at once, so the order of the two calls
  // below is the order on screen.
  const auto mutedLine = [card] {
    auto* label = Gtk::manage(new Gtk::Label());
    // Shown or not by what it says, whoever shows the page.
    label->set_no_show_all(true);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(40);
    label->get_style_context()->add_class("body-medium");
    label->get_style_context()->add_class("profile-muted");
    card->pack_start(*label, false, false);
    return label;
  };
  profileHint_ = mutedLine();
  sessionNote_ = mutedLine();
  if (!signedIn()) {
    signInButton_ = Gtk::manage(new Gtk::Button());
    signInButton_->get_style_context()->add_class("profile-sign-in");
    signInButton_->signal_clicked().connect([this] { openSignIn(); });
    card->pack_start(*signInButton_, false, false);
  }
  return card;
}

// Starts with an empty heading and records the section, whose position in sections_ decides which
// title it gets.
ProfileSettingsSection* ProfilePage::addSection(std::vector<Gtk::Widget*> rows) {
  auto* section = Gtk::manage(new ProfileSettingsSection("", rows));
  content_->pack_start(*section, false, false);
  sections_.push_back(section);
  return section;
}

// Edit profile and notifications are there for everyone. A signed-in user also gets sync and
// account deletion, a guest a sign-in row instead.
ProfileSettingsSection* ProfilePage::buildAccountSection() {
  std::vector<Gtk::Widget*> rows;
  // Asks for the sign-in state when clicked: a guest is sent to sign in, as there is no profile to
  // edit yet.
  editProfileRow_ =
      Gtk::manage(new ProfileSettingsRow(AppIcons::person, kEditProfileColor, "", nullptr,
                                         [this] { signedIn() ? editProfile() : openSignIn(); }));
  rows.push_back(editProfileRow_);
  notificationRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::notifications, kNotificationColor, "",
                                                        nullptr, [this] { showNotificationSettings(); }));
  rows.push_back(notificationRow_);
  if (signedIn()) {
    SyncService& sync = services_.sync;
    // The row loads its value from the service and listens to its revision, so raising the
    // revision makes the switch show the real state again. toggleSync uses this to undo a switch
    // that was flipped but not accepted.
    syncRow_ = Gtk::manage(new ProfileSettingsSwitchRow({
        .icon = AppIcons::cloudSync,
        .iconColor = kSyncColor,
        .afterTitle = Gtk::manage(new ProfileSyncStatusIndicator(sync)),
        .loadValue = [&sync](std::function<void(bool)> done) { done(sync.enabled().value()); },
        .change = [this](bool on) { toggleSync(on); },
        // Every change of the switch through the service raises its revision too.
        .changeSignal = changesOf(sync.revision()),
    }));
    rows.push_back(syncRow_);
    deleteAccountRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::deleteForever, kDeleteAccountColor, "",
                                                           nullptr, [this] { deleteAccount(); }));
    deleteAccountRow_->muteTitle();
    rows.push_back(deleteAccountRow_);
  } else {
    signInRow_ = Gtk::manage(
        new ProfileSettingsRow(AppIcons::login, kSignInColor, "", nullptr, [this] { openSignIn(); }));
    rows.push_back(signInRow_);
  }
  return addSection(rows);
}

ProfileSettingsSection* ProfilePage::buildPreferencesSection() {
  TimerSettingsStore& settings = services_.settings;
  // Captures the settings store and not the page, since neither closure needs anything else. The
  // flag is stored as text, "1" for on and "0" for off, and the store's revision tells the row
  // about changes made elsewhere.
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
  // Unlike the row above, this one is given no change signal; its state is read through isEnabled
  // when the row asks for it.
  launchAtLoginRow_ = Gtk::manage(new ProfileSettingsSwitchRow({
      .icon = AppIcons::rocketLaunch,
      .iconColor = kLaunchAtLoginColor,
      .loadValue = [&launch](std::function<void(bool)> done) { done(launch.isEnabled()); },
      .change = [&launch](bool on) { on ? launch.enable() : launch.disable(); },
  }));

  auto* themeIndicator = Gtk::manage(new ProfileThemeModeIndicator(services_.theme));
  themeRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::paletteOutlined, kThemeColor, "", themeIndicator,
                                                 [this] { showThemeDialog(); }));
  // Refreshes the row's detail text. It belongs to contentConnections_ because this builder runs
  // on each rebuild and would otherwise add one more handler every time.
  contentConnections_ += services_.theme.mode().signalChanged().connect([this](ThemeMode) { showTexts(); });

  languageRow_ = Gtk::manage(new ProfileSettingsRow(
      AppIcons::language, kLanguageColor, "", Gtk::manage(new ProfileLanguageIndicator(services_.locale)),
      [this] { showLanguageDialog(); }));
  // Same arrangement for the language: the indicator updates itself, while the row's detail is set
  // by showTexts.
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
  // Updates just the goal's two texts; the other rows do not depend on it.
  contentConnections_ += services_.daily.goal().signalChanged().connect([this](int) { showDailyGoal(); });
  // Reminders cannot be raised on this desktop, so the section offers no reminder controls.
  return addSection({dailyGoalRow_});
}

ProfileSettingsSection* ProfilePage::buildMoreSection() {
  feedbackRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::feedbackOutlined, kFeedbackColor, "", nullptr,
                                                    [this] { showFeedbackPage(*this); }));
  aboutRow_ = Gtk::manage(new ProfileSettingsRow(AppIcons::infoOutline, kAboutColor, "", nullptr,
                                                 [this] { showAboutPage(*this); }));
  return addSection({feedbackRow_, aboutRow_});
}

// Sets every text from the current language and service state, so it can be called repeatedly. It
// expects the content to have been built for the present sign-in state: the guest branch uses
// signInButton_ and signInRow_ without a null test.
void ProfilePage::showTexts() {
  const std::string notSignedIn = tr("Not signed in", "未登录");
  if (signedIn()) {
    // Takes the display name, else the email, else the words for not being signed in.
    profileTitle_->set_text(
        services_.auth.displayName().value_or(services_.auth.email().value_or(notSignedIn)));
    // Emptied here; build hides this line for a signed-in user.
    profileHint_->set_text("");
    // Said once, on the page a signed-in user looks at: why signing in again will be needed.
    sessionNote_->set_text(services_.auth.sessionWarning()
                               ? tr("You stay signed in until melliwax quits: the desktop keyring is not "
                                    "available to keep your sign-in.",
                                    "桌面密钥环不可用，无法保存登录状态：退出 melliwax 后需要重新登录。")
                               : "");
  } else {
    profileTitle_->set_text(notSignedIn);
    profileHint_->set_text(
        tr("Sign in to sync your hive across devices", "登录后可在不同设备间同步你的蜂巢"));
    sessionNote_->set_text("");
    signInButton_->set_label(tr("Sign In / Sign Up", "登录 / 注册"));
    signInRow_->setTitle(tr("Sign In / Sign Up", "登录 / 注册"));
  }
  editProfileRow_->setTitle(tr("Edit Profile", "编辑资料"));
  // These three exist just for a signed-in user and are null in a guest's content.
  if (syncRow_ != nullptr) syncRow_->setTitle(tr("Data sync", "数据同步"));
  if (deleteAccountRow_ != nullptr) deleteAccountRow_->setTitle(tr("Delete Account", "删除账号"));
  if (logOutButton_ != nullptr) logOutButton_->set_label(tr("Log Out", "退出登录"));
  // The indexes follow the order of the section builders in build.
  sections_[0]->setTitle(tr("Account", "账户设置"));
  sections_[1]->setTitle(tr("Preferences", "偏好设置"));
  sections_[2]->setTitle(tr("Daily foraging", "每日采蜜"));
  sections_[3]->setTitle(tr("More", "更多"));
  feedbackRow_->setTitle(tr("Feedback", "意见与反馈"));
  aboutRow_->setTitle(tr("About Us", "关于我们"));
  notificationRow_->setTitle(tr("Notification Settings", "通知设置"));
  autoBreakRow_->setTitle(tr("Auto start break", "自动开启休息"));
  launchAtLoginRow_->setTitle(tr("Launch at login", "在登录时启动"));
  themeRow_->setTitle(tr("Theme", "主题"));
  // Uses the indicator's own label function, so the detail and the visible value cannot differ in
  // wording.
  themeRow_->setDetail(ProfileThemeModeIndicator::label(services_.theme.mode().value()));
  languageRow_->setTitle(tr("Language", "语言"));
  languageRow_->setDetail(ProfileLanguageIndicator::label(services_.locale.locale().value()));
  dailyGoalRow_->setTitle(tr("Daily goal", "每日目标"));
  showDailyGoal();
}

// Writes the same text to the visible label and to the row's detail: a goal of 3 gives "3 drops"
// in both.
void ProfilePage::showDailyGoal() {
  const std::string goal = dropsText(services_.daily.goal().value());
  dailyGoalValue_->set_text(goal);
  dailyGoalRow_->setDetail(goal);
}

// Asks for the permission on each click, so a change made in the system settings is seen the next
// time. The answer is logged either way.
void ProfilePage::showNotificationSettings() {
  const bool granted = services_.notifications.hasPermission();
  services_.analytics.logNotificationPermission(granted, "profile");
  if (granted) {
    showSnackbar(*this, {.text = tr("Notifications are on", "通知已开启")});
    return;
  }
  // The action captures the service alone, so it does not need the page to exist when it is
  // pressed.
  NotificationService& notifications = services_.notifications;
  showSnackbar(*this, {.text = tr("Notifications are off. Turn them on in system settings.",
                                  "通知未开启，请在系统设置里打开。"),
                       .action = SnackbarAction{tr("Settings", "去设置"),
                                                [&notifications] { notifications.openSystemSettings(); }},
                       .persistent = true});
}

void ProfilePage::openSignIn() {
  // Logged before the sign-in opens, so an attempt that is given up counts too.
  services_.analytics.logLoginOpen("profile");
  // The page rebuilds itself through the user id when the sign-in succeeds.
  if (services_.showSignIn) services_.showSignIn(*this);
}

void ProfilePage::editProfile() {
  showEditProfilePage(
      *this,
      [this, alive = alive_](std::optional<bool> saved) {
        // Rebuilds to show the new name. An empty result, when the editor was left, does not equal
        // true and changes nothing; alive is tested first because the page may be gone by then.
        if (*alive && saved == true) build();
      },
      services_.auth);
}

void ProfilePage::deleteAccount() { startAccountDeletion(*this, alive_, services_.accountDeletion); }

// Turning sync off takes effect at once, while turning it on asks first. When the change is
// refused or fails, the revision is raised so that the switch goes back to what the service holds.
void ProfilePage::toggleSync(bool on) {
  SyncService& sync = services_.sync;
  // Holds the page as a plain pointer next to a copy of the alive flag, because the dialog's
  // answer can arrive after the page has been destroyed. The service is used either way; the page
  // just for the snackbar.
  const auto apply = [&sync, page = this, alive = alive_](bool value) {
    try {
      sync.setEnabled(value);
    } catch (const std::exception& error) {
      appLog(std::string("Toggle data sync failed: ") + error.what());
      if (*alive) {
        showSnackbar(*page, {.text = tr("Couldn't update sync settings. Please try again.",
                                        "同步设置失败，请稍后再试")});
      }
      // Outside the alive test on purpose: the revision belongs to the service and may have other
      // listeners.
      sync.raiseRevision();
    }
  };
  if (!on) {
    apply(false);
    return;
  }
  AlertDialogSpec spec;
  spec.title = tr("Turn on data sync?", "开启数据同步？");
  spec.message =
      tr("Your gardens, flowers and focus records for this account will be synced to the cloud so you can "
         "continue on "
         "other devices. You can turn it off anytime; your data stays on this device.",
         "开启后会把当前账号的花园、花朵与专注记录同步到云端，换设备登录即可继续；随时可以关闭，关闭后数据仍"
         "保留在本机。");
  // The second value of each action is what the dialog returns, so Cancel yields false and Turn on
  // yields true.
  spec.actions.push_back({tr("Cancel", "取消"), false, DialogActionStyle::text});
  spec.actions.push_back({tr("Turn on", "开启"), true, DialogActionStyle::filled});
  showAlertDialog(*this, std::move(spec), [&sync, apply](std::any result) {
    // The pointer form of any_cast gives null instead of throwing when the dialog was dismissed
    // without a value, and that is treated like Cancel.
    const bool* chosen = std::any_cast<bool>(&result);
    if (chosen == nullptr || !*chosen) {
      // The switch reloads and flips back.
      sync.raiseRevision();
      return;
    }
    apply(true);
  });
}

// Signs out after a confirmation, in two asynchronous steps: the dialog's answer, then the outcome
// from the service. Both closures carry the alive flag, since the page may vanish between them.
void ProfilePage::confirmSignOut() {
  AlertDialogSpec spec;
  spec.title = tr("Sign out?", "退出登录？");
  spec.message = tr("Your account data stays safe. This device returns to guest mode.",
                    "账号数据仍然保留，本设备将回到访客身份。");
  spec.actions.push_back({tr("Cancel", "取消"), false, DialogActionStyle::text});
  spec.actions.push_back({tr("Log Out", "退出登录"), true, DialogActionStyle::destructive});
  AuthService& auth = services_.auth;
  showAlertDialog(*this, std::move(spec), [this, &auth, alive = alive_](std::any result) {
    const bool* chosen = std::any_cast<bool>(&result);
    // Unlike the sync question, a refusal has nothing to put back, as no switch was moved.
    if (chosen == nullptr || !*chosen) return;
    auth.signOut([this, alive](backend::Outcome<void> outcome) {
      if (outcome.ok()) return;
      try {
        // Called on a failed outcome to bring out its exception, whose message then goes to the
        // log.
        outcome.value();
      } catch (const std::exception& error) {
        appLog(std::string("Sign out failed: ") + error.what());
      }
      if (*alive)
        showSnackbar(*this, {.text = tr("Sign-in failed. Please try again.", "操作失败，请稍后重试")});
    });
  });
}

void ProfilePage::showThemeDialog() {
  // The callback captures the store and not the page, so a choice still takes effect if the page
  // has gone.
  ThemeStore& theme = services_.theme;
  melliwax::showThemeModeDialog(*this, theme.mode().value(),
                                [&theme](ThemeMode mode) { unawaited([&] { theme.setMode(mode); }); });
}

void ProfilePage::showLanguageDialog() {
  LocaleStore& locale = services_.locale;
  // The namespace is spelled out because this member function has the same name and would hide the
  // free one.
  melliwax::showLanguageDialog(*this, locale.locale().value(), [&locale](LocaleStore::Choice choice) {
    unawaited([&] { locale.setLocale(choice); });
  });
}

void ProfilePage::showDailyGoalDialog() {
  DailySettingsStore& daily = services_.daily;
  AnalyticsService& analytics = services_.analytics;
  // Qualified for the same reason as the language dialog.
  melliwax::showDailyGoalDialog(*this, daily.goal().value(), [&daily, &analytics](int goal) {
    unawaited([&] {
      // Set before it is logged, so a goal that could not be stored is not reported.
      daily.setGoal(goal);
      analytics.logDailyGoalSet(goal);
    });
  });
}

}  // namespace melliwax
