#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace melliwax::bench {

// A program started from this process, with a private HOME and no backend, on the X display of
// DISPLAY. Launching watches the root window, so the moment the program maps its first
// top-level window is known to the microsecond. Ended with SIGTERM when destroyed.
class LaunchedProgram {
 public:
  LaunchedProgram(const std::filesystem::path& binary, const std::filesystem::path& home);
  ~LaunchedProgram();
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;

  // Time from just before exec to the first map of a top-level window; throws after 60 s.
  std::chrono::duration<double, std::milli> timeToFirstMap() const { return firstMap_; }
  // CPU time the program's main thread had used when the first map was seen: unlike the time
  // to the first map, it hardly grows with the load of a shared machine, and work moved to
  // other threads leaves it.
  std::chrono::duration<double, std::milli> mainThreadCpuAtFirstMap() const { return mainThreadCpu_; }
  pid_t pid() const { return pid_; }

  // VmRSS of /proc/<pid>/status, in MiB.
  double residentMiB() const;
  // User + system CPU time of every thread of the process so far, in seconds (in clock ticks
  // of 10 ms).
  double cpuSeconds() const;
  // Nanoseconds on a CPU of each thread alive now, by thread id: the difference of two readings
  // tells the CPU time over a window to the nanosecond, but for threads that ended within it.
  std::map<int, std::uint64_t> threadCpuNanoseconds() const;

 private:
  pid_t pid_ = -1;
  std::chrono::duration<double, std::milli> firstMap_{};
  std::chrono::duration<double, std::milli> mainThreadCpu_{};
};

// The median of a few figures (the upper middle one for an even count).
double median(std::vector<double> values);

}  // namespace melliwax::bench
