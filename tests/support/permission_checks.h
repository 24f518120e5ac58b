#pragma once

#include <cstdint>

namespace melliwax::testing {

// Root passes every file permission check, so a test of an unreadable file or a read-only
// folder would pass for the wrong reason when the tests run as root (as CI does). While one
// of these lives, the process is checked against file modes as any other user would be: the
// capabilities that override them are left out of its effective set, and put back after.
class ScopedPermissionChecks {
 public:
  ScopedPermissionChecks();
  ~ScopedPermissionChecks();
  ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
  ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

 private:
  std::uint32_t previousEffective_ = 0;
  bool changed_ = false;
};

}  // namespace melliwax::testing
