/*
 * Accepts loopback connections on one thread and either sends the given bytes after a single read
 * or says nothing. The request is never parsed, so each connection gets the same reply. The port
 * is known before the thread starts, and a failure to listen throws from the constructor.
 */
#include "raw_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace melliwax::backend::testing {

RawServer::RawServer(std::optional<std::string> reply) {
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_, 8) != 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the raw test server could not listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this, reply] {
    // Silent connections are kept open until the loop ends, so that a client sees a server that
    // hangs and not a closed connection.
    std::vector<int> open;
    while (!stopping_) {
      pollfd waiting{socket_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      int connection = accept(socket_, nullptr, nullptr);
      if (connection < 0) continue;
      if (reply) {
        char request[4096];
        (void)!read(connection, request, sizeof request);
        (void)!write(connection, reply->data(), reply->size());
        close(connection);
      } else {
        open.push_back(connection);
      }
    }
    for (int connection : open) close(connection);
  });
}

RawServer::~RawServer() {
  stopping_ = true;
  // Joined before the close, because the thread polls this socket until it sees stopping_.
  thread_.join();
  close(socket_);
}

}  // namespace melliwax::backend::testing
