#pragma once

#include <filesystem>
#include <optional>

#include "permission_checks.h"
#include "temp_database.h"

namespace melliwax::testing {

// While one lives, every new focus-session row is refused by the database itself, as a full
// disk refuses it; reads still work.
class FailingSessionWrites {
 public:
  explicit FailingSessionWrites(TempDatabase& database);
  ~FailingSessionWrites();
  FailingSessionWrites(const FailingSessionWrites&) = delete;
  FailingSessionWrites& operator=(const FailingSessionWrites&) = delete;

 private:
  TempDatabase& database_;
};

// While one lives, nothing can be created in a folder (it is read-only, for root too), so
// writing a file there fails; reading what is there still works.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::filesystem::path folder_;
  std::filesystem::perms previous_;
  ScopedPermissionChecks checks_;
};

// While one lives, one of the two writes that settle a completed focus interval is refused: its
// session row (by the database) or its count (by the preferences, whose folder is read-only).
class RefusedCompletionWrite {
 public:
  RefusedCompletionWrite(bool sessionRow, TempDatabase& database,
                         const std::filesystem::path& preferencesFolder) {
    if (sessionRow) {
      rows_.emplace(database);
    } else {
      preferences_.emplace(preferencesFolder);
    }
  }

 private:
  std::optional<FailingSessionWrites> rows_;
  std::optional<ReadOnlyFolder> preferences_;
};

}  // namespace melliwax::testing
