#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace melliwax {

// Starting the program when the user logs in, through a desktop entry in
// ~/.config/autostart named after the application.
class LaunchAtLogin {
 public:
  static LaunchAtLogin& instance();

  // Remembers what to start; enables or disables nothing.
  void setup(std::string appName, std::filesystem::path appPath, std::vector<std::string> arguments = {});

  void enable();
  // Succeeds also when nothing was enabled.
  void disable();
  bool isEnabled() const;

  std::filesystem::path entryPath() const;
  // The entry's text, each line ended by a line feed.
  std::string entryText() const;

 private:
  std::string appName_ = "melliwax";
  std::filesystem::path appPath_;
  std::vector<std::string> arguments_;
};

// One argument of an Exec line: quoted and escaped when it holds a reserved character, so
// that a path with spaces still names one program; "%" is doubled as field codes require.
std::string quoteExecArgument(const std::string& argument);

}  // namespace melliwax
