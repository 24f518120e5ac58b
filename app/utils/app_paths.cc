/*
 * Finds the directories the program reads and writes. The data directory comes from the
 * environment and the application id, the assets from the executable's place or the install
 * prefix. applicationSupportDirectory() resolves the path first and then creates or tightens it
 * through createPrivateDirectory(), so a caller who must not touch the disk can use the resolving
 * step alone.
 */
#include "utils/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "build_config.h"

namespace melliwax {

namespace fs = std::filesystem;

namespace {

fs::path dataHome() {
  // An empty XDG_DATA_HOME counts as unset, and so does an empty HOME below.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set");
  return fs::path(home) / ".local" / "share";
}

}  // namespace

fs::path resolveApplicationSupportDirectory() {
  const fs::path base = dataHome();
  const fs::path directory = base / build::kApplicationId;
  // The directory named by the application id wins when it exists. With neither present, that same
  // path is returned for the caller to create.
  if (!fs::is_directory(directory)) {
    // stem() drops the last extension: "viewer.bin" looks for "viewer".
    const fs::path byExecutable = base / executablePath().stem();
    if (fs::is_directory(byExecutable)) return byExecutable;
  }
  return directory;
}

fs::path applicationSupportDirectory() {
  const fs::path directory = resolveApplicationSupportDirectory();
  createPrivateDirectory(directory);
  return directory;
}

// An existing directory of the running user with mode 0755 ends as 0700, one with 0555 as 0500.
void createPrivateDirectory(const fs::path& directory) {
  if (directory.has_parent_path()) fs::create_directories(directory.parent_path());
  // mkdir sets the mode as it creates, so a new directory is at no moment open to others. EEXIST
  // also covers a plain file of that name, which the S_ISDIR test below rejects.
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::filesystem_error("cannot create directory", directory,
                               std::error_code(errno, std::generic_category()));
  }
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) {
    throw fs::filesystem_error("cannot read directory", directory,
                               std::error_code(errno, std::generic_category()));
  }
  if (!S_ISDIR(status.st_mode)) {
    throw fs::filesystem_error("not a directory", directory,
                               std::make_error_code(std::errc::not_a_directory));
  }
  // Only what others may do is taken away: a folder its owner made read-only stays so. A file
  // system without per-file modes refuses, and the folder stays usable as it is.
  if (status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
    ::chmod(directory.c_str(), status.st_mode & 07700);
}

fs::path executablePath() { return fs::read_symlink("/proc/self/exe"); }

fs::path assetsDirectory() {
  const fs::path besideExecutable = executablePath().parent_path() / "assets";
  if (fs::is_directory(besideExecutable)) return besideExecutable;
  // Two levels up from the executable: /usr/bin/app gives /usr/share/melliwax/assets.
  const fs::path installed = executablePath().parent_path().parent_path() / "share" / "melliwax" / "assets";
  if (fs::is_directory(installed)) return installed;
  // The last candidate is returned without a check that it exists.
  return fs::path(build::kInstallDataDir) / "melliwax" / "assets";
}

fs::path assetPath(const fs::path& relative) { return assetsDirectory() / relative; }

}  // namespace melliwax
