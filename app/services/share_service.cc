/*
 * Saves bytes to a path the user picks and reports the outcome through a callback. The dialog's
 * answer starts an atomic write: a temporary file in the target's folder is filled, flushed,
 * closed and renamed over the target. A failing step throws, which the sharing function turns into
 * a failed result.
 */
#include "services/share_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace melliwax {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
  // Staying in the target's folder keeps the rename within one directory. For out/pic.png the
  // pattern is out/.pic.png.XXXXXX; mkstemp overwrites the X's in place, so the real name is
  // copied from it afterwards.
  std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) fail("cannot create a file in " + directory.string());
  const std::filesystem::path temporary = pattern;
  // Whatever goes wrong from here on, the temporary file goes too.
  auto cleanup = std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)>(
      &temporary, [](const std::filesystem::path* path) {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
      });
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop continues from the count reached.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close can overwrite errno, so the cause is saved and put back for fail.
      const int error = errno;
      ::close(fd);
      errno = error;
      fail("cannot write " + temporary.string());
    }
    written += static_cast<std::size_t>(n);
  }
  // A saved picture is readable like any file the user saves (mkstemp makes it private).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fail("cannot flush " + temporary.string());
  }
  if (::close(fd) != 0) fail("cannot close " + temporary.string());
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail("cannot replace " + target.string());
  // The temporary name is gone after the rename, so the cleanup is disarmed.
  cleanup.release();
}

void shareImageBytes(std::vector<std::uint8_t> bytes, const std::string& fileName, const std::string& title,
                     const ChooseSavePath& choose, std::function<void(ShareImageResult)> done) {
  // The closure owns the bytes and the callback, so the dialog may answer after this function has
  // returned.
  choose(title, fileName,
         [bytes = std::move(bytes), done = std::move(done)](std::optional<std::string> chosen) {
           if (!chosen) {
             done({ShareImageOutcome::cancelled, std::nullopt, {}});
             return;
           }
           try {
             writeFileAtomically(*chosen, bytes);
           } catch (const std::exception& error) {
             done({ShareImageOutcome::failed, std::nullopt, error.what()});
             return;
           }
           done({ShareImageOutcome::saved, *chosen, {}});
         });
}

}  // namespace melliwax
