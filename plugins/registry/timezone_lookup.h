#pragma once

#include <string>

namespace melliwax::plugins {

class TimezoneLookup {
 public:
  virtual ~TimezoneLookup() = default;
  // The IANA name of the local time zone, for example "Europe/Berlin"; "UTC" when unknown.
  virtual std::string localTimezone() const = 0;
};

}  // namespace melliwax::plugins
