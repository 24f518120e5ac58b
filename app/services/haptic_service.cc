/*
 * Gives the process one shared feedback object, built on first use.
 */
#include "services/haptic_service.h"

namespace melliwax {

HapticService& HapticService::instance() {
  static HapticService service;
  return service;
}

}  // namespace melliwax
