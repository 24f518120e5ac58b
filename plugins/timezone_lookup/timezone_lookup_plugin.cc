/*
 * Finds the local time zone's name from the environment or system files, reading them afresh on
 * each call; a source that yields nothing passes on to the next.
 */
#include "timezone_lookup_plugin.h"

#include <filesystem>
#include <fstream>

namespace {

using melliwax::plugins::PluginRegistrar;

// The zone name from TZ, /etc/timezone or the target of /etc/localtime, in that order.
class SystemTimezoneLookup final : public melliwax::plugins::TimezoneLookup {
 public:
  std::string localTimezone() const override {
    if (const char* tz = g_getenv("TZ"); tz != nullptr && *tz != '\0') {
      // POSIX allows a leading colon, so ":Europe/Berlin" gives "Europe/Berlin".
      return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    }
    if (std::ifstream file("/etc/timezone"); file) {
      std::string name;
      if (std::getline(file, name) && !name.empty()) return name;
    }
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/etc/localtime", error).string();
    if (const auto at = target.find("zoneinfo/"); !error && at != std::string::npos) {
      // 9 is the length of "zoneinfo/". In "/usr/share/zoneinfo/Europe/Berlin" the match is at 11,
      // so the name starts at 20.
      return target.substr(at + 9);
    }
    return "UTC";
  }
};

}  // namespace

void timezone_lookup_plugin_register_with_registrar(PluginRegistrar& registrar) {
  registrar.registry().setTimezoneLookup(std::make_unique<SystemTimezoneLookup>());
}
