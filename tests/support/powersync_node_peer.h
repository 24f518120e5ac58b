#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace melliwax::testing {

// The official @powersync/node client as another device of an account
// (backend/tests/clients/powersync_peer.mjs in a Node.js child process), with a database of its
// own in a temporary folder. Every request runs the GLib main loop of the default context while
// it waits, so a melliwax client in the same process keeps syncing meanwhile.
class PowerSyncNodePeer {
 public:
  // Why the peer cannot run here (Node.js missing, the clients not installable), or none.
  // `clients` is the folder of the script and its installed packages.
  static std::optional<std::string> unavailableReason(const std::filesystem::path& clients);

  explicit PowerSyncNodePeer(const std::filesystem::path& clients);
  ~PowerSyncNodePeer();
  PowerSyncNodePeer(const PowerSyncNodePeer&) = delete;
  PowerSyncNodePeer& operator=(const PowerSyncNodePeer&) = delete;

  // Sends one command and returns its reply; throws with the peer's message when it fails, or
  // when no reply came within `limit`.
  nlohmann::json request(const nlohmann::json& command,
                         std::chrono::seconds limit = std::chrono::seconds(120));

  // Signs in with the password and opens the peer's database; returns the user id.
  std::string open(const std::string& url, const std::string& key, const std::string& email,
                   const std::string& password);
  // Connects and waits for the first sync; returns how long that took, as the peer measured.
  std::chrono::duration<double, std::milli> connect(std::chrono::seconds limit = std::chrono::seconds(120));
  void execute(const std::string& sql, const nlohmann::json& args = nlohmann::json::array());
  nlohmann::json query(const std::string& sql, const nlohmann::json& args = nlohmann::json::array());
  // connected, hasSynced, uploading, downloading, queued (entries awaiting upload), errors.
  nlohmann::json state();

 private:
  void write(const std::string& line);
  std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline);

  TempDir folder_;
  pid_t pid_ = -1;
  int toPeer_ = -1;
  int fromPeer_ = -1;
  std::string buffer_;
};

}  // namespace melliwax::testing
