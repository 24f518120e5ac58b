/*
 * Works from the store's in-memory values, so load() has to run first; until then it sees the
 * defaults, with the reminder off, and cancels.
 */
#include "services/daily_reminder.h"

#include <exception>

#include "utils/error_text.h"

namespace melliwax {

void syncDailyReminder(DailySettingsStore& settings, NotificationService& notifications,
                       std::ostream& output) {
  try {
    if (!settings.reminderEnabled().value()) {
      notifications.cancelDailyReminder();
    } else {
      notifications.scheduleDailyReminder(settings.reminderMinutes().value());
    }
  } catch (...) {
    output << "每日提醒调度失败：" << errorText(std::current_exception()) << std::endl;
  }
}

}  // namespace melliwax
