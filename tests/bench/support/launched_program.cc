/*
 * Runs the program as a child process, times its first window and reads its resource use from
 * /proc. The constructor returns once a window is mapped, with the pid and both start figures
 * stored; if that fails, it kills and reaps the child before rethrowing. The other readings are
 * taken afresh at each call and need the process to exist still. The destructor asks the child to
 * exit, then forces it.
 */
#include "launched_program.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace melliwax::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the first MapNotify of a window that is not override-redirect (menus, tooltips).
Clock::time_point waitForFirstMap(Display* display, Clock::time_point deadline) {
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    // Xlib's own queue is drained before polling, because events already read from the socket
    // would not wake poll.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return Clock::now();
    }
    // Less than a millisecond truncates to 0 and counts as expired, so poll never gets a negative
    // timeout, which would wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) throw std::runtime_error("the program did not map a window within 60 s");
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

// The first field of the main thread's schedstat: nanoseconds on a CPU.
std::chrono::duration<double, std::milli> mainThreadCpu(pid_t pid) {
  // On Linux the main thread's id equals the process id, hence the pid twice in the path.
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (!(schedstat >> nanoseconds)) throw std::runtime_error("no schedstat for the program");
  return std::chrono::duration<double, std::milli>(nanoseconds / 1e6);
}

}  // namespace

LaunchedProgram::LaunchedProgram(const std::filesystem::path& binary, const std::filesystem::path& home) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    throw std::runtime_error("no X display: run under Xvfb (tests/support/isolated_run.sh --display)");
  // Events are selected before the fork, so even a very quick map is seen.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // True discards events already queued, so an earlier window's map is not taken for this
  // program's.
  XSync(display, True);

  const std::string dataHome = (home / "data").string();
  const auto start = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    // These changes are made in the child and leave the benchmark's own environment alone.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    for (const char* name : {"MELLIWAX_BACKEND_URL", "MELLIWAX_BACKEND_KEY", "MELLIWAX_SYNC_URL"})
      setenv(name, "", 1);
    const std::string log = (home / "program.log").string();
    // Append mode keeps the output of earlier starts in the same home.
    if (FILE* output = std::fopen(log.c_str(), "a")) {
      dup2(fileno(output), STDOUT_FILENO);
      dup2(fileno(output), STDERR_FILENO);
    }
    execl(binary.c_str(), binary.c_str(), nullptr);
    // Reached only when exec fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  try {
    firstMap_ = waitForFirstMap(display, start + std::chrono::seconds(60)) - start;
    mainThreadCpu_ = mainThreadCpu(pid_);
  } catch (...) {
    XCloseDisplay(display);
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw;
  }
  XCloseDisplay(display);
}

LaunchedProgram::~LaunchedProgram() {
  kill(pid_, SIGTERM);
  // Up to 100 waits of 50 ms give the program about 5 s to exit before SIGKILL.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(50'000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

double LaunchedProgram::residentMiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stod skips the blanks and stops at the unit: 204800 kB gives 200 MiB.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  throw std::runtime_error("no VmRSS for the program");
}

double LaunchedProgram::cpuSeconds() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold blanks: the fields are counted from after its closing bracket.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  // Fields 14 and 15 of the line (utime, stime) are the 12th and 13th after the name.
  const double ticks = std::stod(values.at(11)) + std::stod(values.at(12));
  // At 100 ticks per second, 150 ticks give 1.5 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::map<int, std::uint64_t> LaunchedProgram::threadCpuNanoseconds() const {
  std::map<int, std::uint64_t> threads;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  // If the task directory cannot be opened, the iterator is empty and so is the result.
  std::error_code ended;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ended)) {
    std::ifstream schedstat(task.path() / "schedstat");
    std::uint64_t nanoseconds = 0;
    // A thread that ended after being listed has no readable file and is left out.
    if (schedstat >> nanoseconds) threads[std::stoi(task.path().filename().string())] = nanoseconds;
  }
  return threads;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  // The vector is a copy, so the caller's order stays. For 4, 1, 3, 2 the element at index 2 after
  // sorting is 3.
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace melliwax::bench
