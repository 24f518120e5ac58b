// A listening socket on the loopback that answers every connection with fixed bytes, or not at
// all: for replies the real backend never gives (redirects, a server that hangs).
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace melliwax::backend::testing {

class RawServer {
 public:
  // With no reply the server accepts and then stays silent.
  explicit RawServer(std::optional<std::string> reply);
  ~RawServer();
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace melliwax::backend::testing
