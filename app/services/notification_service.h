#pragma once

#include <chrono>

namespace melliwax {

// The one entry for local notifications and their permission. This desktop raises no
// notifications: every operation completes without effect and permission is never granted.
class NotificationService {
 public:
  static NotificationService& instance();

  void initialize() {}
  bool hasPermission() const { return false; }
  // Asks for permission; true when granted.
  bool requestPermission() { return false; }
  void scheduleFocusEnd(std::chrono::system_clock::time_point) {}
  void cancelFocusEnd() {}
  // At a time of day, in minutes after local midnight.
  void scheduleDailyReminder(int) {}
  void cancelDailyReminder() {}
  // Opens the system's notification settings; false when nothing was opened.
  bool openSystemSettings() { return false; }
};

}  // namespace melliwax
