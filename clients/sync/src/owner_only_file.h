#pragma once

#include <filesystem>

namespace melliwax::sync {

// Creates `file` empty, readable and writable by its owner only, unless something exists at
// that path already. SQLite gives the write-ahead log and its index the mode of the database
// file, so making the file first keeps all three private. Throws DatabaseError
// (SQLITE_CANTOPEN with the errno) when the file cannot be made.
void createOwnerOnlyFile(const std::filesystem::path& file);

// Takes every permission of the group and of others away from `file` when it exists and
// belongs to the running user; the owner's own permissions stay as they are. A file system
// without per-file modes refuses this, and the file then stays usable as it is.
void restrictToOwner(const std::filesystem::path& file) noexcept;

}  // namespace melliwax::sync
