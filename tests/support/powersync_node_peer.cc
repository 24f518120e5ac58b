/*
 * Runs a Node.js script as a child process and talks to it over two pipes, one JSON command per
 * line each way. The constructor starts the child, request() writes a command and waits for its
 * marked reply, and the named operations wrap request(). While waiting, the GLib main loop keeps
 * turning. The destructor closes the child's input and collects the process.
 */
#include "powersync_node_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace melliwax::testing {

namespace {

// Marks a reply line, to tell it from other text on the child's standard output.
constexpr std::string_view kReplyPrefix = "@peer ";

// Paths with spaces or quotes would otherwise break the shell command.
std::string quoted(const std::string& text) {
  gchar* quoted = g_shell_quote(text.c_str());
  std::string result(quoted);
  g_free(quoted);
  return result;
}

}  // namespace

std::optional<std::string> PowerSyncNodePeer::unavailableReason(const std::filesystem::path& clients) {
  gchar* node = g_find_program_in_path("node");
  if (node == nullptr) return "Node.js is not installed, so the official client cannot run";
  g_free(node);
  // Installs the pinned packages once; safe when several programs run it at the same time.
  const std::string install = quoted((clients / "install.sh").string()) + " >&2";
  // Any exit status but zero counts as unavailable, and the reason includes the command that was
  // run.
  if (std::system(install.c_str()) != 0) return "installing the official clients failed (" + install + ")";
  return std::nullopt;
}

PowerSyncNodePeer::PowerSyncNodePeer(const std::filesystem::path& clients) {
  // A peer that died must fail the next request, not end this process.
  signal(SIGPIPE, SIG_IGN);
  // Commands go down to the child's standard input; replies come up from its standard output.
  int down[2];
  int up[2];
  // Close-on-exec removes these descriptors from the started program, while the dup2 copies stay
  // open. Without it the child would hold the write end of its own input and never see it close.
  if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string script = (clients / "powersync_peer.mjs").string();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(down[0], STDIN_FILENO);
    dup2(up[1], STDOUT_FILENO);
    execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when node could not be started. _exit skips the parent's exit handlers and
    // buffered output, and the parent notices at its next request.
    _exit(127);
  }
  // With the child's ends closed here, reading reports end of file once the child is gone.
  close(down[0]);
  close(up[1]);
  toPeer_ = down[1];
  fromPeer_ = up[0];
}

PowerSyncNodePeer::~PowerSyncNodePeer() {
  // Without its input the peer finishes the command it runs and exits; one that hangs is killed.
  close(toPeer_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // Returns 0 while the child still runs and collects it once it has exited, so no zombie remains.
  // After ten seconds the child is killed and collected with a blocking wait.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(fromPeer_);
}

// A pipe may take only part of a long command, so the unsent rest is written again. A closed pipe
// gives an error here because the constructor ignores SIGPIPE.
void PowerSyncNodePeer::write(const std::string& line) {
  std::string rest = line + "\n";
  while (!rest.empty()) {
    const ssize_t written = ::write(toPeer_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("the Node.js peer does not take commands any more");
    rest.erase(0, static_cast<std::size_t>(written));
  }
}

// Serves complete lines from the buffer first and keeps the remainder: after reading "a\nb" it
// returns "a" and holds "b" until its newline comes. Buffered lines are returned even past the
// deadline; otherwise nothing is returned then.
std::optional<std::string> PowerSyncNodePeer::readLine(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    const bool busy = g_main_context_iteration(nullptr, FALSE);
    pollfd readable{fromPeer_, POLLIN, 0};
    // After main loop work the pipe is only glanced at, otherwise it is waited on for up to 2 ms,
    // so neither side starves the other.
    if (poll(&readable, 1, busy ? 0 : 2) <= 0) continue;
    char chunk[65536];
    const ssize_t count = read(fromPeer_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    // Zero bytes means the child closed its output.
    if (count <= 0) throw std::runtime_error("the Node.js peer exited (its output is above)");
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

nlohmann::json PowerSyncNodePeer::request(const nlohmann::json& command, std::chrono::seconds limit) {
  write(command.dump());
  // One deadline covers the whole wait, so a stream of log lines cannot prolong it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto line = readLine(deadline);
    if (!line) {
      throw std::runtime_error("the Node.js peer did not answer " + command.value("op", "") + " within " +
                               std::to_string(limit.count()) + " s");
    }
    // The client's own logging shares the peer's output.
    if (!line->starts_with(kReplyPrefix)) {
      std::cerr << "[node peer] " << *line << std::endl;
      continue;
    }
    auto reply = nlohmann::json::parse(line->substr(kReplyPrefix.size()));
    // A reply without "ok" counts as a failure too.
    if (!reply.value("ok", false)) {
      throw std::runtime_error("the Node.js peer failed " + command.value("op", "") + ": " +
                               reply.value("error", std::string("(no message)")));
    }
    return reply;
  }
}

std::string PowerSyncNodePeer::open(const std::string& url, const std::string& key, const std::string& email,
                                    const std::string& password) {
  // The database goes into this peer's own temporary folder, so peers do not share data.
  return request({{"op", "open"},
                  {"url", url},
                  {"key", key},
                  {"email", email},
                  {"password", password},
                  {"dir", folder_.path().string()}})
      .at("userId")
      .get<std::string>();
}

std::chrono::duration<double, std::milli> PowerSyncNodePeer::connect(std::chrono::seconds limit) {
  // The duration comes from the reply, so the pipe and the polling here are not part of it.
  return std::chrono::duration<double, std::milli>(
      request({{"op", "connect"}}, limit).at("milliseconds").get<double>());
}

void PowerSyncNodePeer::execute(const std::string& sql, const nlohmann::json& args) {
  request({{"op", "execute"}, {"sql", sql}, {"args", args}});
}

nlohmann::json PowerSyncNodePeer::query(const std::string& sql, const nlohmann::json& args) {
  return request({{"op", "query"}, {"sql", sql}, {"args", args}}).at("rows");
}

nlohmann::json PowerSyncNodePeer::state() { return request({{"op", "state"}}); }

}  // namespace melliwax::testing
