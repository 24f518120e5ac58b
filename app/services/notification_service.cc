/*
 * Supplies the single shared notification object, built on first use.
 */
#include "services/notification_service.h"

namespace melliwax {

NotificationService& NotificationService::instance() {
  static NotificationService service;
  return service;
}

}  // namespace melliwax
