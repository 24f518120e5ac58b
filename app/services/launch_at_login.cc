/*
 * Turns login start on and off by writing or deleting one desktop entry, whose presence on disk is
 * the only record of the state. setup comes before enable, since the path and arguments it stores
 * become the Exec line. The other calls find the file by the current name, so they must run under
 * the same one.
 */
#include "services/launch_at_login.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace melliwax {

namespace fs = std::filesystem;

LaunchAtLogin& LaunchAtLogin::instance() {
  static LaunchAtLogin launchAtLogin;
  return launchAtLogin;
}

void LaunchAtLogin::setup(std::string appName, fs::path appPath, std::vector<std::string> arguments) {
  appName_ = std::move(appName);
  appPath_ = std::move(appPath);
  arguments_ = std::move(arguments);
}

fs::path LaunchAtLogin::entryPath() const {
  const char* home = std::getenv("HOME");
  // An empty HOME would give a path relative to the working directory, so it counts as unset.
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set");
  return fs::path(home) / ".config" / "autostart" / (appName_ + ".desktop");
}

std::string LaunchAtLogin::entryText() const {
  std::string exec = quoteExecArgument(appPath_.string());
  for (const auto& argument : arguments_) exec += " " + quoteExecArgument(argument);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         appName_ +
         "\n"
         "Comment=" +
         appName_ +
         " startup script\n"
         "Exec=" +
         exec +
         "\n"
         "StartupNotify=false\n"
         "Terminal=false\n";
}

void LaunchAtLogin::enable() {
  const fs::path path = entryPath();
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::trunc);
  file << entryText();
  file.close();
  // Checked after close, because buffered text may fail to reach the file only then.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void LaunchAtLogin::disable() {
  std::error_code error;
  fs::remove(entryPath(), error);
  if (error) throw fs::filesystem_error("cannot remove the autostart entry", entryPath(), error);
}

bool LaunchAtLogin::isEnabled() const { return fs::exists(entryPath()); }

std::string quoteExecArgument(const std::string& argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;
  // Percent signs are doubled before the test for quoting, so 50% comes back unquoted as 50%%.
  for (char c : argument) {
    if (c == '%') {
      text += "%%";
    } else {
      text += c;
    }
  }
  if (text.find_first_of(kReserved) == std::string::npos) return text;
  // Inside double quotes ", `, $ and \ take a backslash; the file's own string escaping then
  // doubles every backslash.
  std::string quoted = "\"";
  for (char c : text) {
    // A dollar sign becomes two backslashes and the sign; a backslash becomes four, two from here
    // and two from the next line.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  quoted += "\"";
  return quoted;
}

}  // namespace melliwax
