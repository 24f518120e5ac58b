#pragma once

#include <sigc++/sigc++.h>

#include <optional>
#include <string>

namespace melliwax::plugins {

// Links that open the application (for example from an e-mail).
class DeepLinks {
 public:
  virtual ~DeepLinks() = default;
  // The link the process was started with, if any.
  virtual std::optional<std::string> initialLink() const = 0;

  sigc::signal<void(const std::string&)>& signalLink() { return link_; }

 protected:
  sigc::signal<void(const std::string&)> link_;
};

}  // namespace melliwax::plugins
