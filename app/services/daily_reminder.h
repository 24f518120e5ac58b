#pragma once

#include <iostream>

#include "services/daily_settings_store.h"
#include "services/notification_service.h"

namespace melliwax {

// Brings the platform's daily reminder in line with the stored switch and time: cancelled
// while off, scheduled every day at the stored minute after local midnight while on. A
// failure is printed to `output` and goes no further. The desktop's notification service
// carries no texts, so the language the navigation shell re-runs this for changes nothing in
// the call itself.
void syncDailyReminder(DailySettingsStore& settings = DailySettingsStore::instance(),
                       NotificationService& notifications = NotificationService::instance(),
                       std::ostream& output = std::cout);

}  // namespace melliwax
