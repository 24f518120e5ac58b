#pragma once

#include <string>

namespace melliwax::plugins {

// Opens addresses in the user's default browser (or the handler of their scheme).
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Returns false when nothing could open the address.
  virtual bool launch(const std::string& uri) = 0;
};

}  // namespace melliwax::plugins
