/*
 * Reduces any number of owners to one on/off state: the inhibitor is called only when the owner
 * set becomes non-empty or becomes empty again.
 */
#include "services/wake_lock_service.h"

#include "services/portal_screen_idle_inhibitor.h"

namespace melliwax {

WakeLockService& WakeLockService::instance() {
  static WakeLockService service(std::make_unique<PortalScreenIdleInhibitor>());
  return service;
}

WakeLockService::WakeLockService(std::unique_ptr<ScreenIdleInhibitor> inhibitor)
    : inhibitor_(std::move(inhibitor)) {}

void WakeLockService::acquire(const void* owner) {
  // Read before the insert, because afterwards the set is never empty. Acquiring twice with one
  // owner counts once, so a single release undoes both.
  const bool wasEmpty = owners_.empty();
  owners_.insert(owner);
  if (wasEmpty) inhibitor_->setInhibited(true);
}

void WakeLockService::release(const void* owner) {
  if (owners_.erase(owner) == 0 || !owners_.empty()) return;
  inhibitor_->setInhibited(false);
}

}  // namespace melliwax
