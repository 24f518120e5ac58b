/*
 * Holds the mutex-guarded parts of the shared context: the latest code per address, and a queue of
 * planned failures that requests use up.
 */
#include "context.h"

#include <algorithm>
#include <iostream>

namespace devbackend {

void Mailbox::deliver(const std::string& email, const std::string& kind, const std::string& code) {
  {
    std::lock_guard lock(mutex_);
    // A newer code replaces the older one, whatever its kind.
    codes_[email] = code;
  }
  std::cerr << "mailbox: " << kind << " code for " << email << ": " << code << std::endl;
}

std::optional<std::string> Mailbox::lastCode(const std::string& email) const {
  std::lock_guard lock(mutex_);
  auto found = codes_.find(email);
  if (found == codes_.end()) return std::nullopt;
  return found->second;
}

void FaultQueue::add(const Fault& fault, int count) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

std::optional<Fault> FaultQueue::take(const std::string& path) {
  std::lock_guard lock(mutex_);
  // The oldest match wins: with faults for /a and then for any path, a request to /b takes the
  // second and leaves the first queued.
  const auto found = std::find_if(faults_.begin(), faults_.end(), [&path](const Fault& fault) {
    return fault.path.empty() || fault.path == path;
  });
  if (found == faults_.end()) return std::nullopt;
  Fault fault = *found;
  faults_.erase(found);
  return fault;
}

void FaultQueue::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

}  // namespace devbackend
