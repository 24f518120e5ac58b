#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace melliwax::bench {

// A temporary HOME, removed with everything in it when destroyed.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A warm profile of the real program in a temporary HOME: started once (so the database, the
// device id and the fonts' caches exist), onboarding marked done, and optionally a long history.
class BenchProfile {
 public:
  BenchProfile(const std::filesystem::path& binary, int completedSessions);

  const std::filesystem::path& home() const { return home_.path(); }

  // A focus interval running since now, resumed by the next start, with the white noise on or off.
  void saveRunningInterval(bool whiteNoise);
  void clearRunningInterval();

 private:
  nlohmann::json readPreferences() const;
  void writePreferences(const nlohmann::json& values) const;
  void addHistory(int completedSessions);

  TemporaryHome home_;
  std::filesystem::path dataDirectory_;
};

}  // namespace melliwax::bench
