// Reads a sync stream on a thread of its own and hands out its NDJSON lines one by one.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace devbackend::testing {

class StreamReader {
 public:
  // Opens POST /sync/stream with `Authorization: Token <token>` and the given request body.
  StreamReader(int port, const std::string& token, const nlohmann::json& body);
  ~StreamReader();

  // The next line, or nothing when none came within the timeout or the stream ended.
  std::optional<nlohmann::json> next(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Lines up to and including the next checkpoint_complete.
  std::vector<nlohmann::json> untilComplete(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  int status();
  bool ended();
  // How many received pieces ended inside a line.
  int partialPieces();

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<nlohmann::json> lines_;
  std::string partial_;
  int status_ = 0;
  bool ended_ = false;
  int partialPieces_ = 0;
};

// The wrapping 32-bit sum of the op checksums in data lines, as the client keeps it.
unsigned int addChecksums(unsigned int sum, const std::vector<nlohmann::json>& lines);

}  // namespace devbackend::testing
