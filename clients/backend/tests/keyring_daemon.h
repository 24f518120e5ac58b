// gnome-keyring-daemon on the test program's own session bus, with a login keyring that starts
// unlocked, its files in a temporary folder; stopped and deleted at the end.
#pragma once

#include <filesystem>
#include <string>

namespace melliwax::backend::testing {

class KeyringDaemon {
 public:
  KeyringDaemon();
  ~KeyringDaemon();
  // The folder that holds the daemon's keyring files.
  const std::filesystem::path& dataFolder() const { return data_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path data_;
  int pid_ = -1;
};

}  // namespace melliwax::backend::testing
