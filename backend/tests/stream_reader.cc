/*
 * Runs one streaming POST on a background thread and turns the received bytes into a queue of
 * parsed JSON lines for the test thread. The HTTP callbacks fill the queue, the status and the end
 * flag under one mutex and signal a condition variable; the reading methods wait on it or take a
 * snapshot. Once the request returns, any unterminated remainder is queued before the end flag is
 * set, so a reader that finds the queue empty and the flag set has seen everything.
 */
#include "stream_reader.h"

namespace devbackend::testing {

StreamReader::StreamReader(int port, const std::string& token, const nlohmann::json& body)
    : client_("127.0.0.1", port) {
  client_.set_read_timeout(120, 0);
  // Started in the body rather than the initializer list, because the mutex, queue and flags it
  // uses are declared after thread_.
  thread_ = std::thread([this, token, body] {
    httplib::Request req;
    req.method = "POST";
    req.path = "/sync/stream";
    req.set_header("Authorization", "Token " + token);
    req.set_header("Content-Type", "application/json");
    req.set_header("Accept", "application/vnd.powersync.bson-stream;q=0.9,application/x-ndjson;q=0.8");
    req.body = body.dump();
    req.response_handler = [this](const httplib::Response& res) {
      std::lock_guard lock(mutex_);
      status_ = res.status;
      changed_.notify_all();
      return true;
    };
    req.content_receiver = [this](const char* data, size_t length, uint64_t, uint64_t) {
      std::lock_guard lock(mutex_);
      partial_.append(data, length);
      // A piece may hold several lines or part of one: `{"a":1}\n{"b"` queues one line, keeps
      // `{"b"` for the next piece and counts one partial piece.
      for (size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
        lines_.push_back(nlohmann::json::parse(partial_.substr(0, end), nullptr, false));
      }
      if (!partial_.empty()) ++partialPieces_;
      changed_.notify_all();
      return true;
    };
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    client_.send(req, res, error);
    std::lock_guard lock(mutex_);
    if (status_ == 0) status_ = res.status;
    // An error reply is one JSON object without a line break.
    if (!partial_.empty()) lines_.push_back(nlohmann::json::parse(partial_, nullptr, false));
    if (!res.body.empty()) lines_.push_back(nlohmann::json::parse(res.body, nullptr, false));
    ended_ = true;
    changed_.notify_all();
  });
}

StreamReader::~StreamReader() {
  // Stopping the client makes a pending read return; otherwise the join could wait for as long as
  // the stream stays open.
  client_.stop();
  thread_.join();
}

std::optional<nlohmann::json> StreamReader::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return !lines_.empty() || ended_; });
  if (lines_.empty()) return std::nullopt;
  auto line = lines_.front();
  lines_.pop_front();
  return line;
}

std::vector<nlohmann::json> StreamReader::untilComplete(std::chrono::milliseconds timeout) {
  std::vector<nlohmann::json> lines;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (auto line = next(std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now()))) {
    lines.push_back(*line);
    if (line->contains("checkpoint_complete")) break;
  }
  return lines;
}

int StreamReader::status() {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return status_ != 0 || ended_; });
  return status_;
}

int StreamReader::partialPieces() {
  std::lock_guard lock(mutex_);
  return partialPieces_;
}

bool StreamReader::ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

unsigned int addChecksums(unsigned int sum, const std::vector<nlohmann::json>& lines) {
  for (const auto& line : lines) {
    if (!line.contains("data")) continue;
    for (const auto& op : line["data"]["data"])
      sum += static_cast<unsigned int>(op["checksum"].get<long long>());
  }
  return sum;
}

}  // namespace devbackend::testing
