/*
 * Keeps database files private to their owner, both when creating them and when they already
 * exist.
 */
#include "owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sqlcipher/sqlite3.h>

#include "sync/database_error.h"

namespace melliwax::sync {

void createOwnerOnlyFile(const std::filesystem::path& file) {
  // The mode applies from creation on, so the file is never open to others even briefly.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    ::close(descriptor);
    return;
  }
  const int error = errno;
  // Made by another start at the same moment, or there before: SQLite opens what is there.
  if (error == EEXIST) return;
  throw DatabaseError("cannot create database " + file.string() + ": " + std::strerror(error),
                      SQLITE_CANTOPEN, error, file);
}

void restrictToOwner(const std::filesystem::path& file) noexcept {
  struct stat status {};
  // Only the file's owner may normally change its mode, so other users' files are left alone.
  if (::stat(file.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return;
  // For 0644 the group and other bits give 044, so the mode becomes 0600.
  if ((status.st_mode & 077) == 0) return;
  ::chmod(file.c_str(), status.st_mode & 07700);
}

}  // namespace melliwax::sync
