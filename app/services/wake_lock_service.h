#pragma once

#include <memory>
#include <set>

#include "services/screen_idle_inhibitor.h"

namespace melliwax {

// Keeps the screen awake while at least one owner (a focus page, a break page) holds the lock.
// Owners are compared by identity.
class WakeLockService {
 public:
  static WakeLockService& instance();

  explicit WakeLockService(std::unique_ptr<ScreenIdleInhibitor> inhibitor);

  // The inhibition is switched on only when the first owner arrives and off only when the
  // last one leaves. The owner set is updated before the platform is called, so a failing
  // platform call (which throws) leaves the set as updated.
  void acquire(const void* owner);
  void release(const void* owner);

  bool held() const { return !owners_.empty(); }

 private:
  std::unique_ptr<ScreenIdleInhibitor> inhibitor_;
  std::set<const void*> owners_;
};

}  // namespace melliwax
