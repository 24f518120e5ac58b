/*
 * Starts the syncing program with its standard output on a pipe and turns the lines it prints into
 * statuses. Waiting, running for a span and stopping all read through the same loop, which keeps
 * the newest status. Nothing reads the pipe between calls, so that status can lag behind the
 * child.
 */
#include "sync_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace melliwax::testing {

// A key the line lacks reads as 0 and an unknown one is ignored; a word without '=' rejects the
// line.
std::optional<ChildStatus> parseChildStatus(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  if (!(words >> word) || word != "status") return std::nullopt;
  std::map<std::string, std::int64_t> values;
  while (words >> word) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) return std::nullopt;
    values[word.substr(0, equals)] = std::stoll(word.substr(equals + 1));
  }
  ChildStatus status;
  status.connected = values["connected"] != 0;
  status.downloading = values["downloading"] != 0;
  status.uploading = values["uploading"] != 0;
  status.queue = values["queue"];
  status.applied = values["applied"];
  status.acknowledged = values["acknowledged"] != 0;
  return status;
}

SyncChild::SyncChild(const std::filesystem::path& database, const std::string& url, const std::string& key,
                     const std::string& email) {
  int pipeEnds[2];
  // Close-on-exec, so that no other child (the backend's server) keeps the pipe open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 is not close-on-exec, so the child keeps it as its standard output.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<std::string> arguments{SYNC_KILL_CHILD, database.string(), url, key, email};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid_, SYNC_KILL_CHILD, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the write end still open here, reading would not reach end of file once the child is
  // gone.
  close(pipeEnds[1]);
  // The destructor does not run when the constructor throws, so the read end is closed here.
  if (failed != 0) {
    close(pipeEnds[0]);
    throw std::runtime_error("cannot start " + std::string(SYNC_KILL_CHILD));
  }
  output_ = pipeEnds[0];
}

SyncChild::~SyncChild() {
  if (pid_ > 0) kill9();
  if (output_ >= 0) close(output_);
}

// Buffered lines are handed out first, even past the deadline or after the pipe has closed.
bool SyncChild::readLine(std::chrono::steady_clock::time_point deadline, std::string& line) {
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (output_ < 0) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{output_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the deadline is checked.
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got <= 0) {
      close(output_);
      output_ = -1;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

bool SyncChild::waitFor(const Condition& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (readLine(deadline, line)) {
    if (const auto status = parseChildStatus(line)) {
      last_ = *status;
      if (condition(last_)) return true;
    }
  }
  return false;
}

// The condition is never met, so this drains the pipe until the span ends or the output closes.
void SyncChild::runFor(std::chrono::milliseconds span) {
  waitFor([](const ChildStatus&) { return false; }, span);
}

// The guard matters: kill with pid -1 would signal every process the test may signal.
void SyncChild::kill9() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  reap();
}

int SyncChild::terminate() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Read to the end, so that the child never blocks on a full pipe while it stops.
    runFor(std::chrono::seconds(30));
    reap();
  }
  return exitStatus_;
}

// Clearing the pid keeps later calls from signalling a process that has been given the same
// number.
void SyncChild::reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace melliwax::testing
