/*
 * Takes the capabilities that bypass file modes out of the calling thread's effective set and puts
 * them back on destruction. The constructor remembers the earlier set, and the destructor acts
 * only if something was really dropped.
 */
#include "permission_checks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace melliwax::testing {

namespace {

constexpr std::uint32_t kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

struct Capabilities {
  // Version 3 splits each set over two 32-bit words; the three overrides are all in the first. The
  // 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

Capabilities current() {
  Capabilities caps;
  if (::syscall(SYS_capget, &caps.header, caps.data) != 0) {
    throw std::system_error(errno, std::generic_category(), "capget");
  }
  return caps;
}

// The permitted set stays as it was, which is what allows the dropped capabilities to be raised
// again.
void setEffective(Capabilities caps, std::uint32_t effective) {
  caps.data[0].effective = effective;
  if (::syscall(SYS_capset, &caps.header, caps.data) != 0) {
    throw std::system_error(errno, std::generic_category(), "capset");
  }
}

}  // namespace

ScopedPermissionChecks::ScopedPermissionChecks() {
  const Capabilities caps = current();
  previousEffective_ = caps.data[0].effective;
  // An ordinary user holds none of these, so nothing is changed or restored.
  if ((previousEffective_ & kOverrides) == 0) return;
  setEffective(caps, previousEffective_ & ~kOverrides);
  changed_ = true;
}

ScopedPermissionChecks::~ScopedPermissionChecks() {
  if (!changed_) return;
  try {
    setEffective(current(), previousEffective_);
  } catch (const std::system_error&) {
    // The capabilities stay dropped; later tests then only check more strictly.
  }
}

}  // namespace melliwax::testing
