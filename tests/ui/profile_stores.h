#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "fake_clock.h"
#include "pages/profile_page.h"
#include "recording_uploader.h"
#include "services/analytics_service.h"
#include "services/daily_settings_store.h"
#include "services/launch_at_login.h"
#include "services/locale_store.h"
#include "services/notification_service.h"
#include "services/theme_store.h"
#include "services/timer_settings_store.h"
#include "temp_database.h"
#include "temp_dir.h"

namespace melliwax::testing {

// The device's stores the profile page reads and writes, over a temporary encrypted database;
// usage events go to a recording uploader on a fake clock.
struct ProfileStores {
  TempDir directory;
  TempAppDatabase database{directory.path()};
  FakeClock clock;
  std::ostringstream console;
  RecordingUploader* uploader = nullptr;
  AnalyticsService analytics{recordingSink(uploader, clock), console};
  TimerSettingsStore settings{database.database};
  ThemeStore theme{settings};
  LocaleStore locale{settings};
  DailySettingsStore daily{settings};
  LaunchAtLogin launch;
  NotificationService notifications;

  // What a profile page works with: these stores, and the given user, account and sync parts.
  ProfilePageServices services(Observable<std::string>& userId, UserStore& users, AuthService& auth,
                               SyncService& sync, AccountDeletionSteps accountDeletion,
                               std::function<void(Gtk::Widget&)> showSignIn = {}) {
    return {userId,
            settings,
            theme,
            locale,
            daily,
            launch,
            notifications,
            analytics,
            users,
            auth,
            sync,
            std::move(showSignIn),
            std::move(accountDeletion)};
  }
};

}  // namespace melliwax::testing
