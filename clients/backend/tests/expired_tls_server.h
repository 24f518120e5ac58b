// A TLS server on the loopback whose self-made certificate expired yesterday: a client that
// checks certificates must refuse it during the handshake.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace melliwax::backend::testing {

class ExpiredTlsServer {
 public:
  ExpiredTlsServer();
  ~ExpiredTlsServer();
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Whether any request got through the handshake and was answered.
  bool answered() const { return answered_; }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

}  // namespace melliwax::backend::testing
