#include "utils/app_paths.h"

#include <cstdlib>
#include <stdexcept>

#include "build_config.h"

namespace melliwax {

namespace fs = std::filesystem;

namespace {

fs::path dataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set");
  return fs::path(home) / ".local" / "share";
}

}  // namespace

fs::path applicationSupportDirectory() {
  const fs::path base = dataHome();
  fs::path directory = base / build::kApplicationId;
  if (!fs::is_directory(directory)) {
    const fs::path byExecutable = base / executablePath().stem();
    if (fs::is_directory(byExecutable)) directory = byExecutable;
  }
  fs::create_directories(directory);
  return directory;
}

fs::path executablePath() { return fs::read_symlink("/proc/self/exe"); }

fs::path assetsDirectory() {
  const fs::path besideExecutable = executablePath().parent_path() / "assets";
  if (fs::is_directory(besideExecutable)) return besideExecutable;
  const fs::path installed = executablePath().parent_path().parent_path() / "share" / "melliwax" / "assets";
  if (fs::is_directory(installed)) return installed;
  return fs::path(build::kInstallDataDir) / "melliwax" / "assets";
}

fs::path assetPath(const fs::path& relative) { return assetsDirectory() / relative; }

}  // namespace melliwax
