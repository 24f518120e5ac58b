/*
 * Makes writes fail on purpose while an object lives, through a trigger in the database or the
 * permissions of a folder.
 */
#include "write_failures.h"

namespace melliwax::testing {

FailingSessionWrites::FailingSessionWrites(TempDatabase& database) : database_(database) {
  // A temporary trigger belongs to the connection, not the file, so reopening loses it; IF EXISTS
  // lets the destructor cope.
  database_.db().rawUpdate(
      "CREATE TEMP TRIGGER refuse_session_rows BEFORE INSERT ON focus_sessions "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
}

FailingSessionWrites::~FailingSessionWrites() {
  database_.db().rawUpdate("DROP TRIGGER IF EXISTS temp.refuse_session_rows");
}

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), previous_(std::filesystem::status(folder_).permissions()) {
  // Execute permission stays, because entries of a folder cannot be reached without it.
  std::filesystem::permissions(folder_,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
}

ReadOnlyFolder::~ReadOnlyFolder() { std::filesystem::permissions(folder_, previous_); }

}  // namespace melliwax::testing
