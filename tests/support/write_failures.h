#pragma once

#include <filesystem>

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

}  // namespace melliwax::testing
