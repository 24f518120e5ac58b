#include "context.h"

#include <iostream>

namespace devbackend {

void Mailbox::deliver(const std::string& email, const std::string& kind, const std::string& code) {
  {
    std::lock_guard lock(mutex_);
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

std::optional<Fault> FaultQueue::take() {
  std::lock_guard lock(mutex_);
  if (faults_.empty()) return std::nullopt;
  Fault fault = faults_.front();
  faults_.pop_front();
  return fault;
}

void FaultQueue::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

}  // namespace devbackend
