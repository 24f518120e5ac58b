/*
 * Runs the backend script as a child process and gives tests its HTTP port and database. The
 * constructor forks bash and reads NAME=value lines from a pipe until the export line. The URL,
 * key and connection string found there serve the request methods and sql() afterwards. Each
 * request uses its own client and comes back as a Reply. signUp() chains such requests into a
 * session, and the destructor sends SIGTERM and waits for the script.
 */
#include "local_backend.h"

#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>

namespace devbackend::testing {

namespace {

std::string fieldOf(const std::string& line, const std::string& name) {
  return line.rfind(name + "=", 0) == 0 ? line.substr(name.size() + 1) : "";
}

// A Result without a response must not be dereferenced, so the default Reply goes back and the
// caller's status check fails instead.
Reply toReply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.body = result->body;
  reply.headers = result->headers;
  return reply;
}

}  // namespace

// httplib's Headers compares names without regard to case, so the spelling asked for need not
// match the one sent.
std::string Reply::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? "" : found->second;
}

LocalBackend& LocalBackend::shared() {
  // The first call starts the script and blocks until it is ready; if the constructor throws, the
  // next call tries again.
  static LocalBackend backend;
  return backend;
}

LocalBackend::LocalBackend() {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // The script stops its cluster when it gets SIGTERM; it gets one if this process dies.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Only stdout goes into the pipe; stderr stays that of the test program.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl("/bin/bash", "bash", MELLIWAX_DEVBACKEND_SCRIPT, "--port", "0", "--test-routes", nullptr);
    // Reached only when execl fails. _exit skips the exit handlers and static destructors copied
    // from the parent.
    _exit(127);
  }
  // While the parent held this write end, a script that died early would never show as end of
  // file, and the loop would wait out its 60 seconds.
  close(out[1]);
  std::string buffer;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The export line is the script's last word on stdout; the pipe stays open after it, since
  // a script writing into a closed pipe would die and take the cluster with it.
  bool exported = false;
  while (!exported) {
    pollfd waiting{out[0], POLLIN, 0};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[512];
    ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
      std::string line = buffer.substr(0, end);
      if (auto value = fieldOf(line, "URL"); !value.empty()) url_ = value;
      if (auto value = fieldOf(line, "KEY"); !value.empty()) key_ = value;
      if (auto value = fieldOf(line, "DATABASE"); !value.empty()) database_ = value;
      exported = exported || line.rfind("export ", 0) == 0;
    }
  }
  output_ = out[0];
  // The destructor does not run for a constructor that throws, so the child and the pipe are
  // cleaned up here. Timeout, poll error and early end of file all lead here if a field is still
  // empty.
  if (url_.empty() || key_.empty() || database_.empty()) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(output_);
    throw std::runtime_error("the local backend did not start (see the log above)");
  }
  port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
}

LocalBackend::~LocalBackend() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Closed only after the wait, so the script can still write while it shuts down.
  if (output_ >= 0) close(output_);
}

bool LocalBackend::alive() const {
  httplib::Client client("127.0.0.1", port_);
  auto result = client.Get("/apps/melliwax/versions.json");
  return result && result->status == 200;
}

httplib::Headers LocalBackend::headersFor(const std::string& bearer, const httplib::Headers& extra) const {
  httplib::Headers headers = extra;
  // Headers is a multimap, so a plain emplace would send two keys. The lookup lets an apikey in
  // extra take the place of the default.
  if (headers.find("apikey") == headers.end()) headers.emplace("apikey", key_);
  if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
  return headers;
}

Reply LocalBackend::get(const std::string& path, const std::string& bearer,
                        const httplib::Headers& extra) const {
  httplib::Client client("127.0.0.1", port_);
  return toReply(client.Get(path.c_str(), headersFor(bearer, extra)));
}

Reply LocalBackend::post(const std::string& path, const std::string& body, const std::string& bearer,
                         const httplib::Headers& extra) const {
  httplib::Client client("127.0.0.1", port_);
  return toReply(client.Post(path.c_str(), headersFor(bearer, extra), body, "application/json"));
}

Reply LocalBackend::patch(const std::string& path, const std::string& body, const std::string& bearer,
                          const httplib::Headers& extra) const {
  httplib::Client client("127.0.0.1", port_);
  return toReply(client.Patch(path.c_str(), headersFor(bearer, extra), body, "application/json"));
}

Reply LocalBackend::put(const std::string& path, const std::string& body, const std::string& bearer,
                        const httplib::Headers& extra) const {
  httplib::Client client("127.0.0.1", port_);
  return toReply(client.Put(path.c_str(), headersFor(bearer, extra), body, "application/json"));
}

Reply LocalBackend::del(const std::string& path, const std::string& bearer,
                        const httplib::Headers& extra) const {
  httplib::Client client("127.0.0.1", port_);
  return toReply(client.Delete(path.c_str(), headersFor(bearer, extra)));
}

// A failed connection needs no check of its own: PQexec then yields a null result, whose status is
// PGRES_FATAL_ERROR, and the throw below reports it.
std::string LocalBackend::sql(const std::string& statement) const {
  PGconn* conn = PQconnectdb(database_.c_str());
  PGresult* result = PQexec(conn, statement.c_str());
  auto status = PQresultStatus(result);
  std::string value;
  // The message belongs to the connection and the value to the result, so both are copied before
  // PQclear and PQfinish free them.
  std::string error = PQerrorMessage(conn);
  if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) value = PQgetvalue(result, 0, 0);
  PQclear(result);
  PQfinish(conn);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
    throw std::runtime_error("sql failed: " + error);
  return value;
}

json LocalBackend::signUp(const std::string& email, const std::string& password) const {
  auto created = post("/auth/v1/signup", json{{"email", email}, {"password", password}}.dump());
  if (created.status != 200) throw std::runtime_error("sign-up failed: " + created.body);
  // The code is read through a test route, which is why the script is started with --test-routes.
  auto code = get("/__test/last-code?email=" + email).parsed();
  auto verified =
      post("/auth/v1/verify", json{{"type", "email"}, {"email", email}, {"token", code["code"]}}.dump());
  if (verified.status != 200) throw std::runtime_error("verify failed: " + verified.body);
  return verified.parsed();
}

std::string uniqueEmail(const std::string& hint) {
  static std::atomic<int> counter{0};
  return hint + std::to_string(++counter) + "-" + std::to_string(getpid()) + "@example.org";
}

std::string newId() {
  static std::mt19937_64 random{std::random_device{}()};
  static std::atomic<int> counter{0};
  // The counter alone rules out repeats within a process; the random part keeps ids from different
  // runs apart.
  return "row-" + std::to_string(random()) + "-" + std::to_string(++counter);
}

}  // namespace devbackend::testing
